// Fuzz target of the box data string's reading: the whole input is one box data string (the
// message of a "Torfresma" conveyor, or what the reading step built), taken apart as the per-box
// processing does: product code, pre-label number, pieces and weight. Each string is read twice:
// as a box without a reading error, and as one the reading step already refused.
//
// The steps that follow (pre-label, order and product look-ups) need the database: the target
// "caixa" drives the whole processing.

#include "registration/PassosCaixa.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace orvex;

namespace {

// The steps read the server's time from a database.
Connection& conexao() {
    static fuzz::BancoDemo banco;
    return banco.conexao();
}

void leCaixa(const QString& string, const QString& erroDaLeitura, const QString& esteira) {
    TCaixa caixa;
    caixa.FRetorno = string;
    caixa.vERRO = TErroCaixa::doTexto(erroDaLeitura);
    TContextoProcessamento contexto;
    contexto.conexao = &conexao();
    contexto.vEsteira = esteira;
    const TRegistro parametros;
    const TAcessoBanco acesso(conexao());
    TPassosCaixa passos(caixa, acesso, contexto, parametros);
    try {
        passos.LeStringCaixa();
        passos.LePeso();
        passos.LePecas();
    } catch (const std::exception& e) {
        fuzz::achado(QStringLiteral("the box string raised instead of being a box error: %1: %2")
                         .arg(QString::fromUtf8(e.what()), string));
    }
    fuzz::exige(caixa.FNumeroCaixa.size() <= 10 && caixa.FPecas.size() <= 2 &&
                    caixa.FTemperatura.size() <= 1 && caixa.FTipoLinha.size() <= 1,
                "every field lies within its positions");
    if (erroDaLeitura.isEmpty() && caixa.vERRO.isEmpty())
        fuzz::exige(caixa.Peso_Gravar > 0, "a box without error has a weight above zero");
    if (!erroDaLeitura.isEmpty())
        fuzz::exige(caixa.vERRO == erroDaLeitura, "the reading step's error stays the box's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QString string = fuzz::textoDoPeer(
        QByteArray(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho)));
    leCaixa(string, QString(), QStringLiteral("Torfresma"));
    leCaixa(string, QString(), QStringLiteral("Asuan"));
    leCaixa(string, QStringLiteral("ERROR_0002: Não leitura de peso na balança"),
            QStringLiteral("Serial"));
    return 0;
}
