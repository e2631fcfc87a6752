// A fixed day of boxes on the test plant, and every row they leave behind: lot entries, log rows,
// pre-labels, separation lots, order items, the chosen-order list and the sequences. The rows are
// compared with those the processing wrote when the file was recorded, so that a change made for
// speed cannot change what a box writes. After a change that is meant to change rows, record the
// file again with ORVEX_GRAVA_EQUIVALENCIA=1 and review its difference.

#include "tests/registration/PlantaRegistroTeste.h"

#include <QFile>

#include <string>
#include <vector>

using namespace orvex;
using namespace orvex::test;

namespace {

const char* const kArquivo = ORVEX_SOURCE_DIR "/tests/registration/equivalencia_caixas.txt";

struct Caixa {
    int minutos;  // after 05:50 of 10/03/2026 (before 06:00 the box belongs to the day before)
    int codigo;
    qlonglong preEtiqueta;
    int pecas;
    int gramas;
};

// Every kind of box: registered ones, each error, boxes sent again, lots that fill up, a lot idle
// for longer than its stop time, sampling, orders tied to lots, the previous production day.
std::vector<Caixa> sequencia() {
    std::vector<Caixa> caixas = {
        {0, 1001, 3000000001, 4, 20000},    // before the day starts
        {15, 1001, 1000000001, 4, 20000},   // registered
        {16, 1001, 1000000001, 4, 20000},   // already used
        {17, 1001, 1000000002, 4, 14000},   // below the weight limit
        {18, 1001, 1000000002, 4, 30000},   // above it
        {19, 1001, 1000000002, 30, 20000},  // too many pieces
        {20, 1003, 1000000003, 1, 10900},   // standard weight
        {21, 1004, 1000000004, 4, 20000},   // piece control without raw material
        {22, 1005, 1000000005, 4, 20000},   // no production order
        {23, 1001, 1000000006, 4, 20000},   // sample not collected
        {24, 1007, 1000000007, 4, 20000},   // first box of a sampled lot
        {25, 1008, 1000000008, 4, 20000},   // order's lot quantity exceeded
        {26, 1009, 1000000009, 4, 20000},   // two orders of a product
        {27, 1001, 1000000010, 4, 20000},   // inactive line
        {28, 1001, 1000000011, 4, 20000},   // registered before
        {29, 1001, 1099999999, 4, 20000},   // unknown pre-label
        {30, 1010, 1000000001, 4, 20000},   // a pre-label of another product
    };
    // Product 1010: 500 kg lots of boxes of about 20 kg; a stop of four hours after box 40
    // closes the idle lot.
    for (int i = 1; i <= 60; ++i)
        caixas.push_back(
            {30 + i + (i > 40 ? 240 : 0), 1010, 2000000000 + i, 4, 19000 + (i * 37) % 2000});
    caixas.push_back({400, 1010, 2000000005, 4, 21000});  // sent again
    for (int i = 2; i <= 20; ++i) caixas.push_back({400 + i, 1001, 3000000000 + i, 4, 20000 + i});
    return caixas;
}

QString texto(const Value& v) {
    if (v.isEmpty()) return QStringLiteral("<empty>");
    if (v.isNull()) return QStringLiteral("<null>");
    return v.toString();
}

QString tabela(Connection& conexao, const QString& nome) {
    const ResultSet rs =
        conexao.execute(QStringLiteral("select * from %1 order by 1").arg(nome), Params());
    QString saida = QStringLiteral("== %1: %2\n").arg(nome, rs.columns.join(u'|'));
    for (const auto& linha : rs.rows) {
        QStringList campos;
        for (const Value& v : linha) campos << texto(v);
        saida += campos.join(u'|') + u'\n';
    }
    return saida;
}

QString sequencias(Connection& conexao) {
    QString saida = QStringLiteral("== sequences\n");
    for (const char* nome :
         {"sq_producao_automatica", "sq_lote_entrada", "sq_numero_caixa", "sq_lote_separacao"}) {
        const ResultSet rs = conexao.execute(
            QStringLiteral("select orvex_pcp.%1.nextval from dual").arg(QLatin1String(nome)),
            Params());
        saida += QStringLiteral("%1 %2\n").arg(QLatin1String(nome), texto(rs.rows.at(0).at(0)));
    }
    return saida;
}

QString linhasDoDia(Connection& conexao) {
    QString saida;
    for (const char* nome :
         {"orvex_pcp.lote_entrada", "orvex_pcp.producao_automatica", "orvex_pcp.pre_etiqueta",
          "orvex_pcp.lote_separacao", "orvex_pcp.item_tabela_pcp", "orvex.clausula_in"})
        saida += tabela(conexao, QLatin1String(nome));
    return saida + sequencias(conexao);
}

// The first line where two texts differ, for the failure message.
std::string primeiraDiferenca(const QString& esperado, const QString& obtido) {
    const QStringList a = esperado.split(u'\n'), b = obtido.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QString(), y = i < b.size() ? b[i] : QString();
        if (x != y)
            return QStringLiteral("line %1\n  recorded: %2\n  now:      %3")
                .arg(i + 1)
                .arg(x, y)
                .toStdString();
    }
    return {};
}

TEST_F(PlantaRegistro, AFixedDayOfBoxesWritesTheRecordedRows) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const QDateTime inicio(QDate(2026, 3, 10), QTime(5, 50));
    for (const Caixa& c : sequencia()) {
        fixaRelogio(db.connection(), inicio.addSecs(60LL * c.minutos));
        processo.ProcessaCaixa(stringCaixa(c.codigo, c.preEtiqueta, c.pecas, c.gramas));
    }
    const QString obtido = linhasDoDia(db.connection());

    QFile arquivo(QString::fromUtf8(kArquivo));
    if (qEnvironmentVariableIsSet("ORVEX_GRAVA_EQUIVALENCIA")) {
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(obtido.toUtf8());
        GTEST_SKIP() << "recorded " << kArquivo;
    }
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << kArquivo;
    const QString esperado = QString::fromUtf8(arquivo.readAll());
    EXPECT_TRUE(esperado == obtido) << primeiraDiferenca(esperado, obtido);
}

}  // namespace
