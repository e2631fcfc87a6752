#pragma once
// The headless station as a real second process (orvex-host run ... --headless), for tests that
// treat it as the plant does: a peer connects to it, a signal stops it, a kill ends it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvex::test {

// This build's host program and the simulator of the given name ("printer", "torfresma_client").
inline QString programaHost() {
    return QStringLiteral(ORVEX_BIN_DIR "/orvex-host");
}
inline QString simulador(const QString& nome) {
    return QStringLiteral(ORVEX_BIN_DIR "/sim-") + nome;
}

// A loopback port free at the time of the call.
quint16 portaLivre();

// What one run of orvex-host to its end gave: its exit status and its two outputs.
struct HostResult {
    int exitCode;
    QString out, err;
};
// Runs orvex-host with the arguments in the folder (the current one when empty) to its end.
HostResult runHost(const QStringList& args, const QString& folder = {});

// Creates the demo plant's database as the plant's administrator does (orvex-host init-db
// --demo): a file, or a database on a server. The demo's output files (its printer ports) go to
// the file's folder, or for a server to `pasta`. Empty when it worked, else what the host said.
QString criaBancoDemo(const QString& banco, const QString& pasta = {});

class EstacaoProcesso {
public:
    explicit EstacaoProcesso(QString banco) : banco_(std::move(banco)) {}
    ~EstacaoProcesso();
    EstacaoProcesso(const EstacaoProcesso&) = delete;
    EstacaoProcesso& operator=(const EstacaoProcesso&) = delete;

    // Starts the station on the line with today's date and "Iniciar" pressed; true once it waits
    // for its first box ("ERP Disponível ..."). Further options go to orvex-host run.
    bool inicia(int linha, const QStringList& opcoes = {}, int limiteMs = 60000);
    // Starts the station as `inicia` does, without waiting.
    void lanca(int linha, const QStringList& opcoes = {});
    // SIGKILL, and waits for the process to be gone.
    void mata();
    // SIGTERM, as the plant's service manager stops it; true when it ended by itself in time.
    bool para(int limiteMs = 30000);
    bool rodando() const { return processo_.state() != QProcess::NotRunning; }
    qint64 pid() const { return processo_.processId(); }

    // Waits until the station prints `texto` after the first `desde` characters of its output
    // (saida()); false when it did not within the time or the process ended.
    bool aguardaSaida(const QString& texto, qsizetype desde, int limiteMs = 60000);

    // Takes what the station printed so far (its pipe never fills while a test does other things).
    void drena();
    // Everything the station printed, over every start.
    QString saida();

private:
    QString banco_;
    QProcess processo_;
    QString saida_;
};

}  // namespace orvex::test
