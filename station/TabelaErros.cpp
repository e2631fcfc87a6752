/*
 * Builds the printable error list in two steps: ListaErros turns the station's messages into rows
 * of code, description and example strings, and RelatorioTabelaErros lays those rows out as a
 * four-column report. The examples come from one default reading that exemploDoErro alters to show
 * what each error looks like.
 */
#include "station/TabelaErros.h"

#include "dialogs/U_Preview.h"
#include "registration/MensagensEstacao.h"

namespace orvex {

namespace {

// Descriptions of the error table where they differ from the message without its code.
QString descricaoDoErro(const QString& mensagem) {
    // This message is listed uncut, ahead of the general rule at the end.
    if (mensagem == mensagens::ERROR_0010) return mensagem;
    if (mensagem == mensagens::ERROR_0020)
        return QStringLiteral("Caixa selecionada para Coleta de Amostra.");
    if (mensagem == mensagens::ERROR_0021)
        return QStringLiteral("O.P já atingiu a quantidade de peso programada para este produto.");
    // Keeps all that follows the first colon and blank: "A: B: C" gives "B: C". A message without
    // that separator would give an empty description.
    return mensagem.section(QStringLiteral(": "), 1);
}

// Example strings of a scale reading: product (C), pre-label (S), temperature (T), pieces (P).
struct Exemplo {
    QString caixa = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP");
    QString peso = QStringLiteral("12345g");
    bool semPeso = false;

    QString label1() const {
        return QStringLiteral("CB1_Balanza = ") + caixa + QStringLiteral(" Peso = ") + peso;
    }
    QString label2() const { return semPeso ? caixa : caixa + u'%' + peso; }
};

// Starts from the valid reading and spoils the one part the error is about; numbers not tested
// here keep the default. Error 2 gives the second label the box string followed by "%00000g", and
// error 6 gives it the box string alone, without the percent sign.
Exemplo exemploDoErro(int numero) {
    Exemplo exemplo;
    if (numero == 1) exemplo.caixa = QString(22, u'0');
    if (numero == 2) exemplo.peso = QStringLiteral("00000g");
    if (numero == 6) exemplo.semPeso = true;
    if (numero == 10) exemplo.caixa = QStringLiteral("CCCCCCCCCSSSSSSSSSST00");
    return exemplo;
}

}  // namespace

std::vector<LinhaTabelaErros> ListaErros() {
    std::vector<LinhaTabelaErros> linhas;
    for (const QString& mensagem : mensagens::Todas) {
        if (mensagem == mensagens::ERROR_0023) continue;
        LinhaTabelaErros linha{
            mensagens::codigoDaMensagem(mensagem), descricaoDoErro(mensagem), {}, {}};
        // Only errors 1 to 10 get example strings. Error 20, for instance, leaves both labels
        // empty and its last two columns blank.
        const int numero = mensagens::numeroDoErro(mensagem);
        if (numero >= 1 && numero <= 10) {
            const Exemplo exemplo = exemploDoErro(numero);
            linha.LABEL1 = exemplo.label1();
            linha.LABEL2 = exemplo.label2();
        }
        linhas.push_back(linha);
    }
    return linhas;
}

// The caller owns the report. A null logo is skipped and the report goes without one.
std::unique_ptr<TTabularReport> RelatorioTabelaErros(const std::vector<LinhaTabelaErros>& linhas,
                                                     const QImage& logotipo) {
    auto relatorio = std::make_unique<TTabularReport>(
        QStringLiteral("Tabela de Erros do PLC / ERP"),
        std::vector<TTabularReport::Column>{{QStringLiteral("Código DataMatrix"), 1.2},
                                            {QStringLiteral("Descrição do Erro"), 3.0},
                                            {QString(), 2.6},
                                            {QString(), 2.0}});
    for (const LinhaTabelaErros& linha : linhas)
        relatorio->addRow({linha.CODIGO, linha.DESCRICAO, linha.LABEL1, linha.LABEL2});
    if (!logotipo.isNull()) relatorio->setLogo(logotipo);
    relatorio->setFooterText(QStringLiteral("Quarvina - Sistemas Coperativos"));
    return relatorio;
}

}  // namespace orvex
