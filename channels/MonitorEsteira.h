#pragma once
// The run's monitor: what one run of the reading thread did, line by line (status changes,
// processed boxes, the error that ended the run), saved at the end of the run as
// "logEsteira" + "ddmmyyyy_hhmmss" + ".doc" in the temporary folder for the plant engineer.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <mutex>

namespace orvex {

class TMonitorEsteira {
public:
    void registraStatus(const QString& status);
    void registraCaixa(const QString& stringCaixa, const QString& mensagem);
    void registraErro(const QString& descricao);
    QStringList linhas() const;

    // Writes the lines to the folder; returns the file's path, empty when it cannot be written.
    // A second run that ends within the same second appends to the same file.
    QString salva(const QString& pasta) const;

    static QString nomeArquivo(const QDateTime& momento);

private:
    void adiciona(const QString& tipo, const QString& texto);

    mutable std::mutex mutex_;
    QStringList linhas_;
};

}  // namespace orvex
