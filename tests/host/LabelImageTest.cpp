// orvex-host label-image as a user runs it: a ZPL file or a box's lot entry drawn to a PNG file,
// and a bad command line or input told in one line with status 2.

#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using orvex::test::HostResult;
using orvex::test::runHost;
using orvex::test::TestDatabase;

// Only the opening words are kept, since the tests match it with startsWith; the options listed
// after it can change freely.
const QString kUsage = QStringLiteral("usage: orvex-host");

// What the host itself says on standard error, without what the platform may log.
QStringList hostLines(const QString& err) {
    // A line is kept by its prefix: the host's own messages, the usage heading, or three spaces
    // for the usage's indented continuation. Blank lines and anything with another prefix are
    // dropped, so a message in a new form would go unseen by these tests.
    QStringList lines;
    for (const QString& line : err.split('\n'))
        if (line.startsWith("orvex-host") || line.startsWith("usage:") || line.startsWith("   "))
            lines << line;
    return lines;
}

// Each test gets a temporary folder of its own, which is also the working directory of the host
// process. Inputs go in through write(), host() runs the program to its end, and the test then
// reads the pictures from the same folder, which is removed with the fixture.
class LabelImage : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // The file is closed when `f` goes out of scope on return, so its content is on disk before a
    // host process reads it. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    QString write(const QString& name, const QByteArray& content) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    HostResult host(const QStringList& args) const { return runHost(args, dir.path()); }

    QTemporaryDir dir;
};

TEST_F(LabelImage, DrawsAZplFileAtTheResolutionGiven) {
    const QString zpl = write("caixa.zpl",
                              "^XA^CI28^PW400^LL300^PQ2^FO20,20^A0N,30,30^FDCaixa "
                              "00000042^FS^XZ\r\n");
    const HostResult r =
        host({"label-image", "--zpl", zpl, "--out", path("caixa.png"), "--dpmm", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, path("caixa.png") + "\n");
    // A command that is not drawn is reported on standard error but is no failure: the status
    // stays 0 and the picture is still written.
    EXPECT_EQ(hostLines(r.err), QStringList{"orvex-host: not drawn: ^PQ"});
    const QImage image(path("caixa.png"));
    EXPECT_EQ(image.size(), QSize(400, 300));
    // PNG resolution is per metre: 12 dots per millimetre x 1000 = 12000. The size above stays 400
    // x 300 because ^PW and ^LL count dots, not millimetres.
    EXPECT_EQ(image.dotsPerMeterX(), 12000);
}

TEST_F(LabelImage, AFileOfSeveralLabelsGivesOnePictureEach) {
    const QString zpl = write("duas.zpl", "^XA^PW200^LL100^XZ^XA^PW300^LL100^XZ");
    const HostResult r = host({"label-image", "--zpl", zpl, "--out", path("duas.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The first picture keeps the name given and the second gets "-2" before the extension. The
    // different widths, 200 and 300, show which label went to which file.
    EXPECT_EQ(r.out, path("duas.png") + "\n" + path("duas-2.png") + "\n");
    EXPECT_EQ(QImage(path("duas.png")).width(), 200);
    EXPECT_EQ(QImage(path("duas-2.png")).width(), 300);
}

struct BadCase {
    QStringList args;  // "DIR/" stands for the test's folder
    QString line;      // the one line on standard error
    bool usage;        // the usage follows the line
};

TEST_F(LabelImage, BadInputIsOneClearLineWithStatus2) {
    // This is the only input created. x.zpl and b.db do not exist, yet their cases expect a
    // complaint about the options, so the command line must be checked before an input is opened.
    write("vazio.zpl", "texto sem etiqueta");
    const QList<BadCase> cases = {
        {{"label-image"}, "label-image takes --zpl FILE or a database with --lot-entry ID", true},
        {{"label-image", "--zpl", "DIR/x.zpl"}, "label-image needs --out FILE.png", true},
        {{"label-image", "--zpl", "DIR/x.zpl", "--out", "o.png", "--dpmm", "10"},
         "option --dpmm needs 6, 8, 12 or 24 dots per millimetre",
         true},
        {{"label-image", "DIR/b.db", "--out", "o.png"},
         "label-image needs a database and --lot-entry ID together",
         true},
        {{"label-image", "--zpl", "DIR/x.zpl", "DIR/b.db", "--lot-entry", "1", "--out", "o.png"},
         "label-image takes --zpl FILE or a database with --lot-entry ID",
         true},
        {{"label-image", "DIR/b.db", "--lot-entry", "abc", "--out", "o.png"},
         "option --lot-entry needs a lot entry id",
         true},
        {{"label-image", "--zpl", "DIR/falta.zpl", "--out", "DIR/o.png"},
         "cannot read DIR/falta.zpl: No such file or directory",
         false},
        {{"label-image", "--zpl", "DIR/vazio.zpl", "--out", "DIR/o.png"},
         "no label to draw (^XA ... ^XZ)",
         false},
    };
    for (const BadCase& c : cases) {
        QStringList args;
        // The folder's name is known only at run time, hence the "DIR/" mark. replace() changes
        // the string in place, so it works on a copy of the constant case.
        for (const QString& a : c.args) args << QString(a).replace("DIR/", dir.path() + "/");
        const HostResult r = host(args);
        const QString line = QString(c.line).replace("DIR/", dir.path() + "/");
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        const QStringList err = hostLines(r.err);
        // value() gives an empty string past the end of the list, so a host that says too little
        // fails the comparison instead of causing an out-of-range access.
        EXPECT_EQ(err.value(0), "orvex-host: " + line) << args.join(' ').toStdString();
        EXPECT_EQ(err.value(1).startsWith(kUsage), c.usage) << args.join(' ').toStdString();
        if (!c.usage) {
            EXPECT_EQ(err.size(), 1) << r.err.toStdString();
        }
        EXPECT_TRUE(r.out.isEmpty());
    }
    // One check serves both spellings, "o.png" and "DIR/o.png", because the host runs in the
    // test's folder.
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

TEST_F(LabelImage, PicturesAreWrittenWhereAsked) {
    const QString zpl = write("c.zpl", "^XA^PW100^LL100^XZ");
    // The folder "sem-pasta" is never created and the label itself is valid, so the output path is
    // what fails; the host does not create missing folders.
    const HostResult r = host({"label-image", "--zpl", zpl, "--out", path("sem-pasta/c.png")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(hostLines(r.err), QStringList{"orvex-host: cannot write " + path("sem-pasta/c.png")});
}

TEST_F(LabelImage, DrawsTheLabelALotEntrysBoxWasGiven) {
    TestDatabase db(TestDatabase::Content::Demo);
    // The host is a separate process that finds this row through the database's name, so the row
    // must be in place before the run. The lookup goes by id_lote_entrada, 77.
    db.exec(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
        "sequencial_produto, peso, quantidade, tara_total, tara_caixa, tara_embalagem, "
        "id_tabela_pcp, id_item_tabela_pcp, id_linha_producao) values (77, '00000077', sysdate, "
        "101, 18.25, 4, 1.2, 1.15, 0.05, 501, 5011, 1)");
    const HostResult r =
        host({"label-image", db.fileName(), "--lot-entry", "77", "--out", path("77.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, path("77.png") + "\n");
    // Silence here also means that no command of this label was reported as "not drawn".
    EXPECT_TRUE(hostLines(r.err).isEmpty()) << r.err.toStdString();
    EXPECT_EQ(QImage(path("77.png")).size(), QSize(812, 609));

    const HostResult missing =
        host({"label-image", db.fileName(), "--lot-entry", "78", "--out", path("78.png")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(hostLines(missing.err),
              QStringList{"orvex-host: Lote de entrada 78 não localizado."});

    const HostResult notStation = host({"label-image", write("nao.db", "isto não é um banco"),
                                        "--lot-entry", "77", "--out", path("n.png")});
    EXPECT_EQ(notStation.exitCode, 2);
    const QStringList said = hostLines(notStation.err);
    // This must stop the test on failure, because said[0] below needs a line to exist. Only the
    // start of that line is compared, leaving the reason after the path open.
    ASSERT_EQ(said.size(), 1) << notStation.err.toStdString();
    EXPECT_TRUE(said[0].startsWith("orvex-host: " + path("nao.db") + ": "))
        << said[0].toStdString();
}

}  // namespace
