/*
 * Prepares the process a fuzz target runs in, cuts and decodes its input, and turns a broken
 * property into an abort that the fuzzer records. LLVMFuzzerInitialize runs the set-up before any
 * input. BancoDemo builds one template database, then replaces a working copy of it on every
 * renewal, so inputs need not see each other's changes.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "common/Formats.h"
#include "common/Headless.h"
#include "common/TextRules.h"
#include "database/DatabaseUtilities.h"
#include "database/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace orvex::fuzz {

void iniciaProcesso() {
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char nome[] = "orvex-fuzz";
    static char* argv[] = {nome, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setHeadless(true);
    static QCoreApplication app(argc, argv);
    // The code under test warns about refused input; millions of such lines would drown the
    // fuzzer's own report.
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (tipo == QtFatalMsg) achado(texto);
    });
    // Fixed formats make an input read the same on whatever machine replays it.
    formats::setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    formats::setSeparators(u',', u'.');
}

void achado(const QString& oQue) {
    std::fprintf(stderr, "FINDING: %s\n", oQue.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

// Empty fields are kept: "a", 0, 0, "b" gives "a", "" and "b". Even an empty input gives one empty
// field, so callers may use front() unchecked.
std::vector<QByteArray> campos(const std::uint8_t* dados, std::size_t tamanho) {
    const QList<QByteArray> partes =
        QByteArray(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho))
            .split('\0');
    return {partes.begin(), partes.end()};
}

QString textoDoPeer(const QByteArray& bytes) {
    return fromWindows1252(bytes);
}

namespace {

// QTemporaryDir replaces the XXXXXX with characters that make the name unique.
QString pastaTemporaria() {
    const QString memoria = QStringLiteral("/dev/shm");
    return QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable()
               ? memoria + QStringLiteral("/orvex-fuzz-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/orvex-fuzz-XXXXXX");
}

}  // namespace

// The folder member is declared before the connection, so on destruction the database closes
// before its folder is removed.
BancoDemo::BancoDemo() : pasta_(pastaTemporaria()) {
    if (!pasta_.isValid()) achado(QStringLiteral("no temporary folder for the database"));
    modelo_ = pasta_.filePath(QStringLiteral("modelo.db"));
    arquivo_ = pasta_.filePath(QStringLiteral("station.db"));
    auto c = Connection::openSqlite(modelo_, Connection::OpenMode::Create);
    c->session().user = QStringLiteral("OPERADOR");
    createSchema(*c);
    Params p;
    p[QStringLiteral("NOME_ESTACAO")] = NomeEstacao();
    p[QStringLiteral("USUARIO")] = QStringLiteral("OPERADOR");
    p[QStringLiteral("DEMO_DIR")] = pasta_.path();
    loadDemo(*c, p);
    c.reset();  // the last connection's close folds the write-ahead log into the file
    renova();
}

// Invalidates every Connection reference handed out earlier, including those from conexao().
Connection& BancoDemo::renova() {
    conexao_.reset();
    // QFile::copy refuses to overwrite, so the old file must go. Its "-wal" and "-shm" companions
    // go too, or SQLite could apply a stale log to the new copy.
    for (const char* sufixo : {"", "-wal", "-shm"}) QFile::remove(arquivo_ + QLatin1String(sufixo));
    if (!QFile::copy(modelo_, arquivo_)) achado(QStringLiteral("cannot copy the demo database"));
    conexao_ = Connection::openSqlite(arquivo_);
    // The user belongs to the connection's session, not to the file, so each new connection needs
    // it again.
    conexao_->session().user = QStringLiteral("OPERADOR");
    return *conexao_;
}

}  // namespace orvex::fuzz

// Every target starts with the process set up; libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvex::fuzz::iniciaProcesso();
    return 0;
}
