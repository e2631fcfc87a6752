/*
 * Turns each scale string into a weight and a stability flag by one of two routes, the bracketed
 * protocol or the fixed-position field, with an optional sequence-number check in front. The
 * previous weight and flag are kept between calls, so that an unusable string can fall back on
 * them. Repeated weights are counted from call to call, so strings must be passed in the order
 * they were received. The framing of network text keeps its own buffer and only returns frames,
 * without processing them.
 */
#include "peripherals/U_RotinaBalanca.h"

#include "common/Formats.h"
#include "peripherals/TextRoutines.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace orvex {

namespace {

// A weight field holds an unsigned integer count, optionally with one decimal comma and one or
// two points that carry no meaning; anything else (a sign, a letter, a blank between digits)
// makes the field unreadable.
std::optional<double> lerCampo(QString campo) {
    // The comma is removed, not converted: "12,50" becomes 1250, and extrairPeso restores the
    // decimals by its division.
    text::removeFirst(campo, u',');
    text::removeFirst(campo, u'.');
    QString semPontoNemBrancos = campo;
    text::removeFirst(semPontoNemBrancos, u'.');
    // Blanks are ignored only for this comparison. Those at the ends are trimmed by readDecimal,
    // while "1 25" passes here and then fails there.
    semPontoNemBrancos.remove(u' ');
    if (ApenasDigitos(campo) != semPontoNemBrancos) return std::nullopt;
    bool ok = false;
    const double valor = text::readDecimal(campo, &ok);
    if (!ok) return std::nullopt;
    return valor;
}

bool comecaComDigitoOuMenos(const QString& t) {
    return !t.isEmpty() && (t[0] == u'-' || (t[0] >= u'0' && t[0] <= u'9'));
}

}  // namespace

void TBalanca::processarString(const QString& s) {
    FStringProcessada = false;
    FPesoLido = false;
    // A length of 0 or less turns the check off. Line breaks count towards this length, but not
    // towards the field positions used later.
    if (FTamanhoBuffer > 0 && s.size() != FTamanhoBuffer) {
        restaura();
        return;
    }
    // A string with a new sequence number only opens the weighing and reports 0; the weight is
    // read from a following string with the same number. The call also sets FPosicaoInicioPeso,
    // which extrairPeso needs below.
    if (FFormaEnvioPeso == 1 && iniciaNovaPesagem(s)) return;
    const bool protocoloColchetes = FProtocoloCapturaPeso == 2;
    if (protocoloColchetes) {
        if (!quadroProtocoloValido(s)) {
            restaura();
            return;
        }
        FStringProcessada = true;
    }
    try {
        if (protocoloColchetes) {
            FPeso = extrairPesoProtocolo(s);
        } else {
            const std::optional<double> lido = extrairPeso(s);
            FPeso = lido.value_or(FPesoAnterior);
            FPesoLido = lido.has_value();
            // The first reading of a new weight counts 0, so a required count of 3 takes four
            // equal readings in a row.
            QuantidadeVezesPesoVerificado =
                FPeso == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
            decideEstabilidade(s);
            // Must follow the comparison above, or each weight would equal itself and count as a
            // repeat.
            FPesoAnterior = FPeso;
            FPesoEstavelAnterior = FPesoEstavel;
        }
    } catch (const std::exception&) {
        restaura();
        FStringProcessada = false;
        FPesoLido = false;
        return;
    }
    if (protocoloColchetes)
        confirmaPesoProtocolo();
    else
        FStringProcessada = true;
}

QString TBalanca::geraStringLeitura(const QString& texto) {
    const int tamanho = FTamanhoBuffer != 0 ? FTamanhoBuffer : 25;
    FStringSerial += texto;
    if (FStringSerial.size() < tamanho) return {};
    QString quadro;
    // Checked before the cast to char16_t, which would turn a larger code into a different
    // character.
    const bool codigoValido = FCaracterInicioString >= 0 && FCaracterInicioString <= 0xFFFF;
    const qsizetype inicio =
        codigoValido ? FStringSerial.indexOf(QChar(char16_t(FCaracterInicioString))) : -1;
    if (inicio >= 0 && tamanho > 0) {
        if (FStringSerial.size() - (inicio + 1) < tamanho) {
            // Keep the start character and the partial frame for the next text.
            FStringSerial.remove(0, inicio);
            return {};
        }
        quadro = FStringSerial.mid(inicio + 1, tamanho);
        // Drops the frame together with its start character and anything before it; text after it
        // waits for a later call.
        FStringSerial.remove(0, inicio + 1 + tamanho);
    }
    // Keeps the newest characters, so text without a start character cannot grow without end.
    if (FStringSerial.size() > maxBufferedText)
        FStringSerial = FStringSerial.right(maxBufferedText);
    return quadro;
}

void TBalanca::restaura() {
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

bool TBalanca::iniciaNovaPesagem(const QString& s) {
    const double sequencia = extrairSequenciaPesagem(s);
    if (sequencia == vSeqPesagemAnterior) return false;
    // The weight of the finished weighing becomes the fallback if the next weight field does not
    // read.
    FPesoAnterior = FPeso;
    FPesoEstavel = true;
    FPeso = 0;
    QuantidadeVezesPesoVerificado = 0;
    FStringProcessada = true;
    vSeqPesagemAnterior = sequencia;
    return true;
}

bool TBalanca::quadroProtocoloValido(const QString& s) const {
    QString t = s;
    text::removeFirst(t, u'[');
    text::removeFirst(t, u']');
    if (t.contains(u'[') || t.contains(u']')) return false;
    text::removeFirst(t, u'.');
    if (t.contains(u'.')) return false;
    // After the brackets and point are gone, "U" may stand only at the front: "[U123.4]" passes
    // and "[12U3]" does not.
    if (t.indexOf(u'U', 1) >= 0) return false;
    text::removeFirst(t, u'U');
    return !t.contains(u'U');
}

void TBalanca::decideEstabilidade(const QString& s) {
    if (FFormaEnvioPeso == 1)
        FPesoEstavel = true;
    else if (FUtilizaEstabilizacaoBalanca == 1)
        FPesoEstavel = extrairCaracterEstabilizacao(s) == FCaracterPesoEstavel;
    else if (FUtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso;
    else
        FPesoEstavel = false;
    // A scale configured with neither method never gives a stable weight.
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
    // Comes last so that it overrides all the rules above.
    if (FUtilizaProtocoloPrt1) FPesoEstavel = true;
}

void TBalanca::confirmaPesoProtocolo() {
    // A changed weight must arrive three times in a row: 50, 50, 50 counts 0, 1, 2, and the third
    // string is accepted.
    QuantidadeChecagemPeso = FPeso == FPesoAnteriorChecagem ? QuantidadeChecagemPeso + 1 : 0;
    FPesoAnteriorChecagem = FPeso;
    if (QuantidadeChecagemPeso >= 2) {
        FStringProcessada = true;
        return;
    }
    FPesoLido = false;
    // When the weight was read, extrairPesoProtocolo had saved the one in force before this
    // string, so an unconfirmed weight is undone here.
    FPeso = FPesoAnterior;
    FPesoEstavelAnterior = FPesoEstavel;
    FStringProcessada = false;
}

QString TBalanca::extrairCaracterEstabilizacao(const QString& s) const {
    return text::copyText(text::withoutLineBreaks(s), FPosicaoCaracterEstabilizacao, 1);
}

float TBalanca::fatorCasasDecimais() const {
    return static_cast<float>(std::pow(10.0, FCasasDecimaisPeso));
}

// The weight of the fixed-position field; none when the field does not read (the caller then
// keeps the previous weight).
std::optional<double> TBalanca::extrairPeso(const QString& s) const {
    const QString campo =
        text::copyText(text::withoutLineBreaks(s), FPosicaoInicioPeso, FTamanhoPeso);
    const std::optional<double> valor = lerCampo(campo);
    if (!valor) return std::nullopt;
    // With two decimal places the field "001250" gives 1250 / 100 = 12.5.
    return *valor / fatorCasasDecimais();
}

double TBalanca::extrairSequenciaPesagem(const QString& s) {
    const QString limpa = text::withoutLineBreaks(s);
    const QString cauda =
        text::copyText(limpa, FPosicaoInicioIndicadorPesagem, std::numeric_limits<int>::max());
    // The indicator runs up to and including the first blank: for "123 00500" at position 1 the
    // length is 4 and the weight starts at position 5.
    FTamanhoIndicadorPesagem = static_cast<std::int16_t>(cauda.indexOf(u' ') + 1);
    FPosicaoInicioPeso =
        static_cast<std::int16_t>(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    const std::optional<double> valor =
        lerCampo(text::copyText(limpa, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem));
    // An unreadable number, or one with no blank after it, repeats the old number and so starts no
    // new weighing.
    return valor.value_or(vSeqPesagemAnterior);
}

double TBalanca::extrairPesoProtocolo(const QString& s) {
    QString t = text::withoutLineBreaks(s);
    text::removeFirst(t, u'[');
    text::removeFirst(t, u']');
    t.replace(u'.', formats::decimalSeparator());
    // Judged while a leading "U" is still there, since that mark makes the weight unstable; the
    // checks below can only withdraw stability.
    FPesoEstavel = comecaComDigitoOuMenos(t);
    if (t.startsWith(u'U')) t.remove(0, 1);
    bool ok = false;
    const double numero = text::readDecimal(t, &ok);
    if (!ok) return FPesoAnterior;
    FPesoLido = true;
    QuantidadeVezesPesoVerificado = numero == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
    if (FUtilizaEstabilizacaoBalanca == 0 &&
        QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
    // Runs while FPeso still holds the weight before this string; processarString then overwrites
    // it with the returned number.
    FPesoAnterior = FPeso;
    return numero;
}

}  // namespace orvex
