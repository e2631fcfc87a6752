/*
 * Runs the simulator as a child process and plays the PLC's part against it through the station's
 * own OPC library. A start picks the port and returns only once the process has printed that it
 * listens, so a caller can connect straight after an empty result. The PLC side must connect
 * first, which gives the connection and group handles that reading and writing use; item handles
 * are then added on first use and kept by name. Sending a box is a fixed sequence of such writes,
 * closed by raising the identifier.
 */
#include "tests/channels/opcua/SimuladorPLC.h"

#include "tests/support/EstacaoProcesso.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace orvex::test {

SimuladorPLC::~SimuladorPLC() {
    para();
}

QString SimuladorPLC::inicia(quint16 porta, const QStringList& opcoes) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString sim = QStringLiteral(ORVEX_SOURCE_DIR "/sim");
    if (node.isEmpty() || !QFileInfo::exists(sim + QStringLiteral("/node_modules")))
        return QStringLiteral(
            "Node.js or the simulator's packages are missing: run scripts/deps.sh");
    porta_ = porta != 0 ? porta : portaLivre();
    saida_.clear();
    // The server's certificate folder is shared by the tests: making it is the slow part. Two
    // simulators making it at once collide on its folders, so starts take turns (tests run in
    // parallel processes).
    const QString pki = QStringLiteral(ORVEX_BIN_DIR "/../plc-pki");
    QLockFile vez(pki + QStringLiteral(".lock"));
    // Waits up to five minutes for its turn. The lock is released when `vez` goes out of scope, so
    // it is held until the simulator listens or the start has failed.
    if (!vez.tryLock(300000)) return QStringLiteral("another simulator's start holds ") + pki;
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start(node,
                    QStringList{sim + QStringLiteral("/plc_opcua.js"), QStringLiteral("--port"),
                                QString::number(porta_), QStringLiteral("--pki"), pki} +
                        opcoes);
    QElapsedTimer relogio;
    relogio.start();
    // The word must begin a line: either after a line break or as the very first output. The same
    // word inside another message does not count.
    while (!saida_.contains(QStringLiteral("\nlistening")) &&
           !saida_.startsWith(QStringLiteral("listening"))) {
        // A process that ended or 100 seconds without the line stop the wait. The message carries
        // all output so far, error output included, since the channels are merged.
        if (processo_.state() == QProcess::NotRunning || relogio.elapsed() > 100000)
            return QStringLiteral("the simulator did not start: ") + saida_;
        processo_.waitForReadyRead(200);
        saida_ += QString::fromUtf8(processo_.readAll());
    }
    return {};
}

void SimuladorPLC::para() {
    if (processo_.state() == QProcess::NotRunning) return;
    // Killed without a chance to close its sessions, so clients see the link break. Waiting for
    // the end lets a later start use the same port again.
    processo_.kill();
    processo_.waitForFinished(10000);
}

QString SimuladorPLC::url() const {
    return QStringLiteral("opc.tcp://127.0.0.1:%1").arg(porta_);
}

QStringList SimuladorPLC::eventos() {
    // Added to the text gathered since the start, so each call returns the whole list again and
    // not just the new lines.
    saida_ += QString::fromUtf8(processo_.readAll());
    QStringList r;
    for (const QString& linha : saida_.split(u'\n'))
        if (!linha.contains(QStringLiteral("NODE-OPCUA")) && !linha.trimmed().isEmpty())
            r << linha.trimmed();
    return r;
}

const TBibliotecaOPC& bibliotecaOPC() {
    return TBibliotecaOPC::carrega(QStringLiteral(ORVEX_BIN_DIR));
}

LadoPLC::~LadoPLC() {
    if (conexao != -1) bibliotecaOPC().DisconnectOPC(conexao);
}

bool LadoPLC::conecta(const QString& url) {
    const auto& lib = bibliotecaOPC();
    conexao = lib.ConnectOPC("", url.toUtf8().constData(), -1);
    if (conexao == -1) return false;
    grupo = lib.AddOPCGroup(conexao, "", nullptr, nullptr);
    return grupo > 0;
}

int32_t LadoPLC::item(const QString& nome) {
    auto it = itens_.find(nome);
    if (it != itens_.end()) return it->second;
    const int32_t h = bibliotecaOPC().AddOPCItem(conexao, grupo, nome.toUtf8().constData());
    // Only valid handles are kept; a name that was refused is asked for again on the next call.
    if (h > 0) itens_[nome] = h;
    return h;
}

int32_t LadoPLC::escreve(const QString& nome, const QString& valor) {
    return bibliotecaOPC().WriteOPCItem(conexao, grupo, item(nome), valor.toUtf8().constData(), 0);
}

QString LadoPLC::le(const QString& nome, int32_t* resultado) {
    // Zeroed, so a read that writes nothing gives an empty text; `resultado` tells that apart from
    // an item that is empty.
    char valor[256] = {};
    int64_t tempo = 0;
    int32_t qualidade = 0;
    const int32_t r = bibliotecaOPC().ReadOPCItem(conexao, grupo, item(nome), valor, sizeof valor,
                                                  &tempo, &qualidade);
    if (resultado) *resultado = r;
    return QString::fromUtf8(valor);
}

// As a PLC does: the identifier goes up only once every data slot holds the new box, and is
// down while they are written (a station polling in between would read half a box).
void LadoPLC::enviaTextos(const QStringList& textos, int slotRuim) {
    escreve(QStringLiteral("Esteira.Identificador"), QStringLiteral("0"));
    // All 32 slots are written each time, so nothing of a longer box before remains: 20 texts fill
    // slots 0 to 19 and empty 20 to 31. Texts beyond the 32nd are dropped.
    for (int i = 0; i < 32; ++i)
        escreve(QStringLiteral("Esteira.Dados[%1]").arg(i),
                i < textos.size() ? textos[i] : QString());
    // Set before the identifier goes up, so the station's first read of this box already meets the
    // bad status.
    if (slotRuim >= 0) escreve(QStringLiteral("Teste.SlotRuim"), QString::number(slotRuim));
    escreve(QStringLiteral("Esteira.Identificador"), QStringLiteral("1"));
}

void LadoPLC::enviaCaixa(const QString& caixa) {
    QStringList textos;
    // Each slot holds the character's code as decimal text: "R1" becomes "82" and "49".
    for (QChar c : caixa) textos << QString::number(c.unicode());
    enviaTextos(textos);
}

}  // namespace orvex::test
