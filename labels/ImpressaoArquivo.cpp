/*
 * Delivers a spool file to a printer by one of two routes. The port route reads the file into one
 * joined text, chooses the way out from the port's name and turns failures into operator messages.
 * The spooler route passes the raw bytes on and translates the step that failed into a message.
 * Their results read differently: the port route returns true on failure, the spooler route a code
 * that is 0 on success, while the internal helpers return true on success.
 */
#include "labels/ImpressaoArquivo.h"

#include "common/TextRules.h"
#include "labels/PrinterPorts.h"
#include "labels/U_EtiquetaZPL.h"

#include <QFile>
#include <QFileInfo>

namespace orvex {

namespace {

// The file's lines joined without separators; false (after telling the operator) when it
// could not be opened or read.
bool leLinhas(const QString& arquivo, QByteArray& texto, const MensagemOperador& mostra) {
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly)) {
        mostra(QStringLiteral("Problemas ao acessar o arquivo de impressão \"%1\"!").arg(arquivo),
               20);
        return false;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A blank line still arrives as "\n", so an empty result means the end of the data or an
        // error; the file's error state tells the two apart.
        if (line.isEmpty() && file.error() != QFileDevice::NoError) {
            mostra(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo),
                   20);
            return false;
        }
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        // Every trailing CR and LF is gone by now: "AB\r\n" followed by "CD\n" becomes "ABCD".
        texto += line;
    }
    return true;
}

QString falhaConexao(const QString& porta) {
    return QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta);
}

// Writes to a file or device path step by step, so that the operator learns which step failed.
bool escreveNoDispositivo(const QString& porta, const QByteArray& bytes,
                          const MensagemOperador& mostra) {
    QFile device(porta);
    // Unbuffered hands the bytes over during the write, so that a failure shows there and not at
    // closing.
    if (!device.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        mostra(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta), 20);
        return false;
    }
    bool ok = true;
    // A short write counts as a failure, but the device is still closed, and a closing problem
    // gets its own message.
    if (device.write(bytes) != bytes.size()) {
        mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"), 20);
        ok = false;
    }
    // Clears an error left by the write, so that the test after closing speaks of closing alone.
    device.unsetError();
    device.close();
    if (device.error() != QFileDevice::NoError) {
        mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), 20);
        ok = false;
    }
    return ok;
}

// Returns true when the text was sent. A name that no test matches is taken as a path, and only
// "GENERIC" is compared without regard to case.
bool enviaParaPorta(const QString& porta, const QByteArray& texto, const MensagemOperador& mostra,
                    QString* condicao) {
    if (porta.toUpper() == u"GENERIC") {
        // A raw job on a named printer reports nothing, like the ZPL path.
        ImprimeDiretoImpressora(porta, fromWindows1252(texto));
        return true;
    }
    // Used by the network and path branches; the other two hand over the text without this line
    // end.
    const QByteArray bytes = texto + "\r\n";
    bool sent = true;
    if (porta == u"TSPRN" || porta == u"PRN")
        sent = printerports::printTextThroughPrinter(fromWindows1252(texto));
    else if (printerports::isTcpPort(porta)) {
        const printerports::TcpPrintOutcome outcome = printerports::printOverTcp(porta, bytes);
        // A condition named by the printer gets its own message and is passed to a caller that
        // asked for it. Without one, a failed print gets the general connection message below.
        if (!outcome.condition.isEmpty()) {
            mostra(etiquetaNaoImpressa(porta, outcome.condition), 20);
            if (condicao) *condicao = outcome.condition;
            return false;
        }
        sent = outcome.printed;
    } else
        return escreveNoDispositivo(porta, bytes, mostra);
    if (!sent) mostra(falhaConexao(porta), 20);
    return sent;
}

// Added to the messages of the three steps that create, fill and schedule the job; the others show
// no code.
QString codigoTecnico(int code) {
    return QStringLiteral("\r\rCódigo Técnico do Erro => %1").arg(code);
}

}  // namespace

bool ImprimeArquivoPorta(const QString& arquivo, const QString& porta,
                         const MensagemOperador& mostra, QString* condicao) {
    // A missing file counts as a failure, told to the caller but not to the operator.
    if (!QFileInfo::exists(arquivo)) return true;
    QByteArray texto;
    bool falhou = !leLinhas(arquivo, texto, mostra);
    // With nothing to send, the outcome of the reading is the result: an empty file that was read
    // without error gives false, "not failed".
    if (texto.isEmpty()) return falhou;
    try {
        // The helper returns true for "sent", the opposite of this function's result.
        if (!enviaParaPorta(porta, texto, mostra, condicao)) falhou = true;
    } catch (const std::exception&) {
        mostra(falhaConexao(porta), 20);
        falhou = true;
    }
    return falhou;
}

int ImprimeArquivoSpool(const QString& arquivo, const QString& impressora,
                        const MensagemOperador& mostra) {
    using Step = printerports::SpoolOutcome::Step;
    QFile file(arquivo);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    const printerports::SpoolOutcome outcome =
        printerports::spoolRawJob(impressora, bytes, QFileInfo(arquivo).fileName());
    switch (outcome.failedAt) {
        case Step::Done:
            return 0;
        case Step::OpenPrinter:
            mostra(QStringLiteral("Impressora Padrão não localizada !\rCaso não exista impressora "
                                  "Padrão Instale uma ou use impressão diretamente para porta da "
                                  "Impressora selecionando por exemplo a porta \"LPT1\"!"),
                   9);
            break;
        case Step::QueueStopped:
            mostra(QStringLiteral("Etiqueta não impressa: fila de impressão parada!"), 9);
            break;
        case Step::JobNotDone:
            mostra(QStringLiteral("Etiqueta não impressa: a fila de impressão não concluiu o "
                                  "trabalho!"),
                   9);
            break;
        case Step::CreateJob:
            mostra(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") +
                       codigoTecnico(outcome.code),
                   9);
            break;
        case Step::SendDocument:
            mostra(QStringLiteral("Problemas ao transferir dados da impressão para fila de "
                                  "Impressão!") +
                       codigoTecnico(outcome.code),
                   9);
            break;
        case Step::ScheduleJob:
            mostra(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") +
                       codigoTecnico(outcome.code),
                   9);
            break;
    }
    return outcome.code;
}

}  // namespace orvex
