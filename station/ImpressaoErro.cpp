/*
 * Prints the error pre-label from plain values. The station's printer port and name are first
 * copied out of the window, then put with the box's values into a label record, which is handed to
 * a label job that is waited for. The layout id comes in as a parameter; LayoutPreEtiquetaErro
 * reads one from the line query.
 */
#include "station/ImpressaoErro.h"

#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QDebug>
#include <QLineEdit>

namespace orvex {

namespace {

// Labels of an unknown language are printed in Portuguese.
constexpr double kIdiomaPadrao = 14;

}  // namespace

TEstacaoEtiquetaErro EstacaoEtiquetaErro(const TF_ProducaoAutomatizada& janela) {
    TEstacaoEtiquetaErro estacao;
    const Query& parametros = janela.Q_ParametrosProducao;
    // With the settings query closed or empty the port stays an empty string, and the terminal
    // name does too when the window has no edtestacao.
    if (parametros.active() && !parametros.isEmpty())
        estacao.portaImpressora =
            parametros.fieldAt(0, QStringLiteral("PORTA_IMPRESSORA_1")).toString().trimmed();
    if (janela.edtestacao) estacao.nomeTerminal = janela.edtestacao->text();
    return estacao;
}

TEtiqueta MontaEtiquetaErro(const TEstacaoEtiquetaErro& estacao, double idLayoutErro,
                            const Value& codigoEmpresa, int qtd, const QString& NumeroCaixa,
                            double idioma) {
    TEtiqueta e;
    e.imprimeTesteira = true;
    // The error pre-label does not queue behind box labels for the print lock.
    e.usaSpoolImpressora = true;
    e.qtdEtiquetas = qtd;
    e.portaImpressora = estacao.portaImpressora;
    e.numeroCaixa = NumeroCaixa;
    e.idLayoutImpressao = idLayoutErro;
    e.idLayoutImpressaoSecundaria = 0;
    e.codigoEmpresa = codigoEmpresa;
    e.idIdioma = idioma == 0 ? kIdiomaPadrao : idioma;
    e.nomeTerminal = estacao.nomeTerminal;
    e.dataBaseName = QStringLiteral("data_base");
    return e;
}

bool ImpressaoErro(const TEstacaoEtiquetaErro& estacao, double idLayoutErro, int qtd,
                   const QString& NumeroCaixa, double idioma, const TIniciaEtiqueta& inicia) {
    // Reading the company and filling the record sit inside the try too, so an exception there
    // also ends in false.
    try {
        const TEtiqueta etiqueta =
            MontaEtiquetaErro(estacao, idLayoutErro, EmpresaAtual(), qtd, NumeroCaixa, idioma);
        const TAguardaEtiqueta aguarda = iniciaOuPadrao(inicia)(etiqueta);
        aguarda();
        return true;
    } catch (const std::exception& e) {
        // The box's row already tells the failure; the pre-label's own cause goes to the log.
        qWarning().noquote() << QStringLiteral("Pré-etiqueta de erro não impressa:")
                             << QString::fromUtf8(e.what());
        return false;
    }
}

double LayoutPreEtiquetaErro(Query& Q_LinhaProducao, int vLinhaProducao) {
    if (vLinhaProducao != 0) {
        // The query is closed before the new line id is set, so that open() reads that line's row.
        // A line of 0 leaves the query as it was.
        Q_LinhaProducao.close();
        Q_LinhaProducao.param(QStringLiteral("id_linha_producao")) = vLinhaProducao;
        Q_LinhaProducao.open();
    }
    // Covers both a reopened query that found no row and one that was never opened.
    if (!Q_LinhaProducao.active() || Q_LinhaProducao.isEmpty()) return 0;
    return Q_LinhaProducao.fieldAt(0, QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).toDouble();
}

}  // namespace orvex
