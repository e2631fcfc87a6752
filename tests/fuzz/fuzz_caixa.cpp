// Fuzz target of the per-box processing on the demonstration plant: the whole input is one
// message of the "Torfresma" conveyor of line 3 (its box data string), processed as the reading
// thread processes it: checks, look-ups, lot separation, rows and the reply. Whatever the
// message, the box has exactly one outcome: one log row and one reply; a lot entry, "Gerado Lote
// Entrada" and "200: Transação OK" when registered, its error and "400: " with it otherwise. No
// message makes the processing raise.

#include "registration/MensagensCaixa.h"
#include "registration/ProcessamentoCaixa.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <memory>

using namespace orvex;

namespace {

// Inputs processed on one copy of the plant before a fresh one: the log grows with every box.
constexpr int kCaixasPorBanco = 300;

QStringList respostas;

// The station on line 3 of the demo plant, as its window hands it to the processing.
std::unique_ptr<TProcessamentoCaixa> novoProcessamento(Connection& conexao) {
    const TAcessoBanco acesso(conexao);
    TContextoProcessamento c;
    c.conexao = &conexao;
    c.linhaSelecionada.define(QStringLiteral("id_linha_producao"), 3);
    c.linhaSelecionada.define(QStringLiteral("codigo_empresa"), 1);
    c.linhaSelecionada.define(QStringLiteral("imprime_etiqueta_erro"), 1);
    c.parametros = ParametrosEmpresa(acesso, 1);
    c.reabreParametros = [](const TAcessoBanco& banco) { return ParametrosEmpresa(banco, 1); };
    c.processo.define(QStringLiteral("ID_PROCESSO"), 1);
    c.processo.define(QStringLiteral("CODIGO_ALMOXARIFADO"), 10);
    c.nomeEstacao = QStringLiteral("FUZZ");
    c.vEsteira = QStringLiteral("Torfresma");
    auto p = std::make_unique<TProcessamentoCaixa>(c);
    p->RespostaTorfresma = [](const QString& texto) {
        respostas.append(texto);
        return true;
    };
    return p;
}

// The plant and the station processing its boxes; the processing goes first at the end.
struct Planta {
    fuzz::BancoDemo banco;
    std::unique_ptr<TProcessamentoCaixa> processamento;
    int caixas = 0;

    // The station's processing, on a fresh copy of the plant every kCaixasPorBanco boxes.
    TProcessamentoCaixa& estacao() {
        if (!processamento || ++caixas > kCaixasPorBanco) {
            processamento.reset();
            processamento = novoProcessamento(banco.renova());
            caixas = 1;
        }
        return *processamento;
    }
};

Planta& planta() {
    static Planta p;
    return p;
}

qint64 conta(const QString& tabela) {
    return planta()
        .banco.conexao()
        .execute(QStringLiteral("select count(*) from ") + tabela)
        .rows.front()
        .front()
        .toInt64();
}

struct Contagem {
    qint64 log = conta(QStringLiteral("orvex_pcp.producao_automatica"));
    qint64 lotes = conta(QStringLiteral("orvex_pcp.lote_entrada"));
};

Value ultimo(const QString& coluna, const QString& tabela, const QString& chave) {
    return planta()
        .banco.conexao()
        .execute(QStringLiteral("select %1 from %2 where %3 = (select max(%3) from %2)")
                     .arg(coluna, tabela, chave))
        .rows.front()
        .front();
}

void verificaRegistrada(const Contagem& depois, const Contagem& antes) {
    fuzz::exige(depois.lotes == antes.lotes + 1, "a registered box has one lot entry");
    fuzz::exige(respostas == QStringList{mensagens_caixa::RespostaTorfresmaOk},
                "a registered box is answered 200");
    const double peso = ultimo(QStringLiteral("peso"), QStringLiteral("orvex_pcp.lote_entrada"),
                               QStringLiteral("id_lote_entrada"))
                            .toDouble();
    fuzz::exige(std::isfinite(peso) && peso > 0, "a registered weight is a positive number");
    fuzz::exige(
        ultimo(QStringLiteral("mensagem_erro"), QStringLiteral("orvex_pcp.producao_automatica"),
               QStringLiteral("id_producao_automatica"))
                .toString() == mensagens_caixa::GeradoLoteEntrada,
        "a registered box's log row says so");
}

void verificaFalha(const TCaixa& caixa, const Contagem& depois, const Contagem& antes) {
    fuzz::exige(depois.lotes == antes.lotes, "a failed box has no lot entry");
    fuzz::exige(
        respostas == QStringList{mensagens_caixa::PrefixoRespostaTorfresmaErro + caixa.vERRO},
        "a failed box is answered 400 with its error");
    fuzz::exige(
        ultimo(QStringLiteral("mensagem_erro"), QStringLiteral("orvex_pcp.producao_automatica"),
               QStringLiteral("id_producao_automatica"))
                .toString() == caixa.vERRO,
        "a failed box's log row holds its error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QString mensagem = fuzz::textoDoPeer(
        QByteArray(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho)));
    // The reading step hands on only messages that hold something.
    if (mensagem.isEmpty()) return 0;
    TProcessamentoCaixa& estacao = planta().estacao();
    respostas.clear();
    const Contagem antes;
    try {
        const TCaixa& caixa = estacao.ProcessaCaixa(mensagem);
        const Contagem depois;
        fuzz::exige(depois.log == antes.log + 1, "every box has one log row");
        if (caixa.registrada())
            verificaRegistrada(depois, antes);
        else
            verificaFalha(caixa, depois, antes);
    } catch (const std::exception& e) {
        // Only a failing database may end a box's processing; a message is a box or a box error.
        fuzz::achado(QStringLiteral("the message raised instead of being a box error: %1: %2")
                         .arg(QString::fromUtf8(e.what()), mensagem));
    }
    return 0;
}
