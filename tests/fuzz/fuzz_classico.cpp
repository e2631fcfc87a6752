// Fuzz target of classic label layouts. The fields of the input come in groups of seven, one
// layout field each: its record's number, its kind ("V" column, "U" Unicode column, else a
// constant), its mask, its width, its content (a constant's text or a column name), whether it is
// trimmed ("1") and whether its record is fixed ("1"). The layout's data query is fixed: one row
// with a number, a text and a date. The generated query runs on the demonstration plant; whatever
// the layout, it either fails as a statement (the label then fails with the layout message) or
// gives one column per field that made an expression, and its lines carry no frame characters.

#include "database/DatabaseError.h"
#include "labels/LayoutClassico.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace orvex;

namespace {

const QString dados = QStringLiteral(
    "select 3.5 VALOR, 'Caixa ''12''' TEXTO, sysdate DIA, :NUMERO_CAIXA NUMERO_CAIXA from dual");

int numero(const QByteArray& campo) {
    return campo.isEmpty() ? 0 : static_cast<unsigned char>(campo[0]) % 40;
}

std::vector<CampoLayout> camposDoLayout(const std::vector<QByteArray>& campos) {
    std::vector<CampoLayout> layout;
    for (std::size_t i = 0; i + 6 < campos.size(); i += 7)
        layout.push_back({numero(campos[i]), QString::fromUtf8(campos[i + 1]),
                          QString::fromUtf8(campos[i + 2]), numero(campos[i + 3]),
                          QString::fromUtf8(campos[i + 4]), campos[i + 5] == "1",
                          campos[i + 6] == "1"});
    return layout;
}

fuzz::BancoDemo& banco() {
    static fuzz::BancoDemo b;
    static bool aberto = false;
    if (!aberto) {
        b.renova();
        aberto = true;
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* entrada, std::size_t tamanho) {
    const std::vector<CampoLayout> layout = camposDoLayout(fuzz::campos(entrada, tamanho));
    Connection& conexao = banco().conexao();
    Params parametros;
    parametros[QStringLiteral("NUMERO_CAIXA")] = QStringLiteral("00000001");
    const ResultSet colunas = conexao.execute(dados, parametros);

    bool unicode = false;
    int expressoes = 0;
    QString consulta;
    try {
        for (const CampoLayout& campo : layout) {
            bool u = false;
            if (!MontaCampoLayout(campo, colunas, u).isEmpty()) ++expressoes;
        }
        consulta = consultaLayoutClassico(layout, dados, colunas, unicode);
    } catch (const DatabaseError&) {
        return 0;  // a column field that names no column: the layout message
    }
    ResultSet linhas;
    try {
        linhas = conexao.execute(consulta, parametros);
    } catch (const DatabaseError&) {
        return 0;
    }
    fuzz::exige(linhas.columns.size() == std::max(expressoes, 1),
                "the generated query has one column per field expression");
    for (const QString& linha : linhasLayoutClassico(linhas))
        fuzz::exige(
            linha.isEmpty() || (linha.front().unicode() > 32 && linha.back().unicode() > 32),
            "a written line is trimmed");
    return 0;
}
