/*
 * Collects a run's events as time-stamped text lines in a mutex-guarded list, which saving copies
 * and writes out as a UTF-8 text file named after the moment of saving.
 */
#include "channels/MonitorEsteira.h"

#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace orvex {

void TMonitorEsteira::registraStatus(const QString& status) {
    adiciona(QStringLiteral("Status"), status);
}

void TMonitorEsteira::registraCaixa(const QString& stringCaixa, const QString& mensagem) {
    // An empty box string still gets its line: with message "X" it reads "<time> | Caixa | (sem
    // leitura) | X".
    const QString caixa = stringCaixa.isEmpty() ? QStringLiteral("(sem leitura)") : stringCaixa;
    adiciona(QStringLiteral("Caixa"), caixa + QStringLiteral(" | ") + mensagem);
}

void TMonitorEsteira::registraErro(const QString& descricao) {
    adiciona(QStringLiteral("Erro"), descricao);
}

void TMonitorEsteira::adiciona(const QString& tipo, const QString& texto) {
    const QString hora = localNow().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz"));
    std::lock_guard lock(mutex_);
    linhas_.append(hora + QStringLiteral(" | ") + tipo + QStringLiteral(" | ") + texto);
}

// Returns a copy made under the lock, so callers can walk it while other threads go on adding
// lines.
QStringList TMonitorEsteira::linhas() const {
    std::lock_guard lock(mutex_);
    return linhas_;
}

QString TMonitorEsteira::nomeArquivo(const QDateTime& momento) {
    return QStringLiteral("logEsteira") + momento.toString(QStringLiteral("ddMMyyyy_hhmmss")) +
           QStringLiteral(".doc");
}

QString TMonitorEsteira::salva(const QString& pasta) const {
    const QString caminho = QDir(pasta).filePath(nomeArquivo(localNow()));
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return {};
    QTextStream saida(&arquivo);
    saida.setEncoding(QStringConverter::Utf8);
    for (const QString& linha : linhas()) saida << linha << '\n';
    // Pushes the buffered text out to the file first; otherwise a failed write might not yet show
    // in the error checked next.
    saida.flush();
    return arquivo.error() == QFileDevice::NoError ? caminho : QString();
}

}  // namespace orvex
