#include "tests/support/EstacaoProcesso.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <csignal>

namespace orvex::test {

quint16 portaLivre() {
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    return servidor.serverPort();
}

QString criaBancoDemo(const QString& banco, const QString& pasta) {
    QProcess init;
    init.setWorkingDirectory(pasta);
    init.start(QStringLiteral(ORVEX_BIN_DIR "/orvex-host"),
               {QStringLiteral("init-db"), banco, QStringLiteral("--demo")});
    if (!init.waitForFinished(60000)) return QStringLiteral("orvex-host init-db did not end");
    if (init.exitCode() != 0) return QString::fromUtf8(init.readAllStandardError());
    return {};
}

EstacaoProcesso::~EstacaoProcesso() {
    if (rodando()) mata();
}

bool EstacaoProcesso::inicia(int linha, const QStringList& opcoes, int limiteMs) {
    lanca(linha, opcoes);
    return aguarda({QStringLiteral("ERP Disponível")}, limiteMs) == 0;
}

void EstacaoProcesso::lanca(int linha, const QStringList& opcoes) {
    saida_ += QStringLiteral("---- start\n");
    inicioDaSaida_ = saida_.size();
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start(
        QStringLiteral(ORVEX_BIN_DIR "/orvex-host"),
        QStringList{QStringLiteral("run"), banco_, QStringLiteral("--headless"),
                    QStringLiteral("--line"), QString::number(linha), QStringLiteral("--date"),
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                    QStringLiteral("--start")} +
            opcoes);
}

int EstacaoProcesso::aguarda(const QStringList& textos, int limiteMs) {
    return aguardaUmDe(textos, inicioDaSaida_, limiteMs);
}

bool EstacaoProcesso::aguardaSaida(const QString& texto, qsizetype desde, int limiteMs) {
    return aguardaUmDe({texto}, desde, limiteMs) == 0;
}

int EstacaoProcesso::aguardaUmDe(const QStringList& textos, qsizetype desde, int limiteMs) {
    drena();
    const QDeadlineTimer limite(limiteMs);
    for (;;) {
        for (int i = 0; i < textos.size(); ++i)
            if (saida_.indexOf(textos[i], desde) >= 0) return i;
        if (limite.hasExpired() ||
            !processo_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, limite.remainingTime()))))
            return -1;
        drena();
    }
}

void EstacaoProcesso::mata() {
    if (!rodando()) return;
    ::kill(static_cast<pid_t>(processo_.processId()), SIGKILL);
    processo_.waitForFinished(30000);
    drena();
    saida_ += QStringLiteral("---- killed\n");
}

bool EstacaoProcesso::para(int limiteMs) {
    if (!rodando()) return true;
    ::kill(static_cast<pid_t>(processo_.processId()), SIGTERM);
    const bool terminou = processo_.waitForFinished(limiteMs);
    drena();
    return terminou && processo_.exitStatus() == QProcess::NormalExit;
}

void EstacaoProcesso::drena() {
    if (rodando()) processo_.waitForReadyRead(0);
    saida_ += QString::fromUtf8(processo_.readAll());
}

QString EstacaoProcesso::saida() {
    drena();
    return saida_;
}

}  // namespace orvex::test
