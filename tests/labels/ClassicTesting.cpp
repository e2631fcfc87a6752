/*
 * Writes a classic label layout into the test database and gives label job tests their fixture. A
 * test inserts a layout, builds a label whose printer port is a file in a temporary folder, runs
 * the job and then inspects that file and the recorded operator messages. The message function is
 * global to the label code, so set-up installs it and tear-down removes it once the jobs have
 * ended.
 */
#include "tests/labels/ClassicTesting.h"

#include "labels/OperatorMessage.h"

#include <QFile>

namespace orvex::test {

using namespace std::chrono_literals;

void insertClassicLayout(TestDatabase& db, const ClassicLayout& layout) {
    Params h;
    h["id"] = layout.id;
    h["sql"] = layout.sql;
    h["ativo"] = layout.ativo;
    db.exec(
        "insert into orvex_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql) "
        "values (:id, 'Teste', :ativo, 0, :sql)",
        h);
    for (const auto& [ordem, fixo] : layout.records) {
        Params r;
        // Ids derive from the layout's: record 1 of layout 95 is 9501. Orders must stay below 100,
        // or they run into the next layout's ids.
        r["id"] = layout.id * 100 + ordem;
        r["layout"] = layout.id;
        r["ordem"] = ordem;
        r["fixo"] = fixo;
        db.exec(
            "insert into orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, "
            "ordem, fixo) values (:id, :layout, :ordem, :fixo)",
            r);
    }
    int ordem = 0;
    for (const ClassicField& f : layout.fields) {
        Params p;
        p["id"] = layout.id * 1000 + ++ordem;
        // Must match a record inserted above; a field with record 2 of layout 95 points to 9502.
        p["registro"] = layout.id * 100 + f.record;
        p["ordem"] = ordem;
        p["tipo"] = f.tipo;
        p["formato"] = f.formato.isEmpty() ? Value::null() : Value(f.formato);
        p["tamanho"] = f.tamanho;
        p["conteudo"] = f.conteudo;
        p["elimina"] = f.elimina;
        db.exec(
            "insert into orvex_ven.layout_exp_campo (id_layout_exp_campo, "
            "id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, "
            "elimina_espaco_vazio) values (:id, :registro, :ordem, :tipo, :formato, :tamanho, "
            ":conteudo, 'campo', :elimina)",
            p);
    }
}

void ClassicJobTest::SetUp() {
    setOperatorMessageFunction([this](const QString& text, int size, bool) {
        messages.append({text, size});
    });
}

void ClassicJobTest::TearDown() {
    // Jobs must end first: the installed function captures this fixture and appends to its
    // messages.
    EXPECT_TRUE(TGeraEtiquetaTesteira::waitForRunningJobs(20s));
    setOperatorMessageFunction({});
    setLabelJobSteps({});
}

QByteArray ClassicJobTest::portBytes() const {
    QFile file(portFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ClassicJobTest::portWritten() const {
    return QFile::exists(portFile());
}

TEtiqueta ClassicJobTest::classicLabel(const QString& box) const {
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = box;
    e.idLayoutImpressao = 95;
    e.portaImpressora = portFile();
    return e;
}

std::shared_ptr<LabelJobState> ClassicJobTest::runJob(const TEtiqueta& e) {
    auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
    // A timeout fails the test but still returns the state.
    EXPECT_TRUE(state->waitFor(30s));
    return state;
}

}  // namespace orvex::test
