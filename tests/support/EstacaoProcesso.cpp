/*
 * Runs the orvex-host program from a test, either once to its end or as a station that stays up
 * while the test acts on it. The station's output goes from the process pipe through `drena` into
 * `saida_`, which keeps growing over successive starts with a marker line at each start and kill.
 * Waiting for a text means searching `saida_` from an offset, so a caller takes the length of the
 * output before the action whose effect it awaits. The waits block on the process itself and need
 * no running event loop.
 */
#include "tests/support/EstacaoProcesso.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <csignal>

namespace orvex::test {

// Listening on port 0 lets the system pick an unused port. The server closes when it goes out of
// scope here, so the number is released and not reserved: use it soon after the call.
quint16 portaLivre() {
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    return servidor.serverPort();
}

// QProcess collects both outputs in its own buffers while it waits, so they can be read after the
// end however long they are. Exit code -1 marks a run that gave no result: it passed 60 s, or the
// program could not be started, as `waitForFinished` returns false then too.
HostResult runHost(const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(programaHost(), args);
    if (!p.waitForFinished(60000)) {
        // Reap the killed process before `p` is destroyed; whatever it printed is dropped in
        // favour of the message.
        p.kill();
        p.waitForFinished(5000);
        return {-1, {}, QStringLiteral("orvex-host %1 did not end").arg(args.value(0))};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The exit code alone decides success: text on the error output of a run that ended with 0 is not
// reported.
QString criaBancoDemo(const QString& banco, const QString& pasta) {
    const HostResult init =
        runHost({QStringLiteral("init-db"), banco, QStringLiteral("--demo")}, pasta);
    return init.exitCode == 0 ? QString() : init.err;
}

// A test that leaves early, say on a failed check, must not leave a station running with its
// database and ports still in use.
EstacaoProcesso::~EstacaoProcesso() {
    if (rodando()) mata();
}

bool EstacaoProcesso::inicia(int linha, const QStringList& opcoes, int limiteMs) {
    // Taken before the launch, so that the ready text of an earlier start is not found again: with
    // 1200 characters already in `saida_`, the search begins at 1200, where the new start marker
    // goes.
    const qsizetype desde = saida_.size();
    lanca(linha, opcoes);
    return aguardaSaida(QStringLiteral("ERP Disponível"), desde, limiteMs);
}

// Call it with no station running, as QProcess does not start a second process on the same object.
// `opcoes` comes last on the command line, after the fixed options.
void EstacaoProcesso::lanca(int linha, const QStringList& opcoes) {
    saida_ += QStringLiteral("---- start\n");
    // Both outputs go into one stream, so `saida_` also holds the error messages, and a text is
    // found whichever output it was printed to. The mode has to be set before the start.
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start(
        programaHost(),
        QStringList{QStringLiteral("run"), banco_, QStringLiteral("--headless"),
                    QStringLiteral("--line"), QString::number(linha), QStringLiteral("--date"),
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                    QStringLiteral("--start")} +
            opcoes);
}

// The text may already have arrived, even from a process that has since ended, so the output is
// drained and searched before any waiting.
bool EstacaoProcesso::aguardaSaida(const QString& texto, qsizetype desde, int limiteMs) {
    drena();
    const QDeadlineTimer limite(limiteMs);
    // Each round searches again from `desde` and not just the newest piece, because a text can
    // arrive split over two reads. All rounds share one deadline: with a limit of 60000 ms and
    // 45000 gone, the next wait gets at most 15000. The minimum of 1 ms covers a deadline that
    // passes between the check and the wait.
    while (saida_.indexOf(texto, desde) < 0) {
        if (limite.hasExpired() ||
            !processo_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, limite.remainingTime()))))
            return false;
        drena();
    }
    return true;
}

void EstacaoProcesso::mata() {
    // Needed before the signal: without a process `processId()` is 0, and `kill` with pid 0
    // signals the caller's whole process group, the test included.
    if (!rodando()) return;
    ::kill(static_cast<pid_t>(processo_.processId()), SIGKILL);
    // Waiting also reaps the process and brings the QProcess to NotRunning, so `rodando()` turns
    // false and the station can be started again. The last output is drained before the marker,
    // which keeps `saida_` in order.
    processo_.waitForFinished(30000);
    drena();
    saida_ += QStringLiteral("---- killed\n");
}

// A station that is not running counts as stopped. After a timeout the process is still running
// and is left so, for `mata` or the destructor to end.
bool EstacaoProcesso::para(int limiteMs) {
    if (!rodando()) return true;
    ::kill(static_cast<pid_t>(processo_.processId()), SIGTERM);
    const bool terminou = processo_.waitForFinished(limiteMs);
    drena();
    // NormalExit means the process left by itself, whatever its exit code; one ended by the signal
    // without handling it reports CrashExit, and the result is false.
    return terminou && processo_.exitStatus() == QProcess::NormalExit;
}

void EstacaoProcesso::drena() {
    // A wait of 0 ms makes QProcess take what is in the pipe without blocking or an event loop.
    // Once the process has ended, what remains is already in its buffer, and `readAll` still
    // returns it.
    if (rodando()) processo_.waitForReadyRead(0);
    saida_ += QString::fromUtf8(processo_.readAll());
}

// Drains first, so the length of the result is a fitting `desde` for `aguardaSaida` when taken
// just before the action under test.
QString EstacaoProcesso::saida() {
    drena();
    return saida_;
}

}  // namespace orvex::test
