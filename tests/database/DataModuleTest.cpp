// The shared data module when the library opens the connection itself.

#include "tests/support/TestDatabase.h"

#include "database/DataModule.h"
#include "database/DatabaseUtilities.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

TEST(DataModule, OwnConnectionSetsTheDefaultCompany) {
    test::TestDatabase db;  // only provides the file
    struct Case {
        const char* company;
        int expected;
    };
    // A number is taken as it is; a text that is no number and an empty one both fall back to
    // company 1.
    for (const Case c : {Case{"7", 7}, Case{"x", 1}, Case{"", 1}}) {
        // A new module for each case, so no company set by the case before can make the check
        // pass.
        TDataModule_Library module;
        module.Database1.setParams({"PATH=" + db.fileName(), QStringLiteral("DEFAULT COMPANY=") + c.company});
        module.Database1.open();
        EXPECT_EQ(module.Database1.connection().session().company, Value(c.expected)) << c.company;
        module.Database1.close();
    }
}

TEST(DataModule, AdoptingAConnectionRunsNoAfterConnect) {
    test::TestDatabase db;
    TDataModule_Library module;
    module.Database1.setParams({"DEFAULT COMPANY=9"});
    module.Database1.attach(&db.connection());
    // Had the step after connecting run, the company would be 9 from the parameters. It stays
    // empty because the connection was already open when it was attached.
    EXPECT_TRUE(db.connection().session().company.isEmpty());
    // The connection belongs to db, so the module lets go of it before either is destroyed.
    module.Database1.detach();
}

// The station selects the file's second language: languages count in the order of their sections
// in the file, not in alphabetical order.
TEST(DataModule, TranslationLanguagesFollowTheFileOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In alphabetical order English would come first and index 0 would give its text. The byte
    // order mark, the comment line and the comma inside the first value must not disturb the
    // reading.
    f.write(
        "\xEF\xBB\xBF; grid texts\r\n"
        "[Portugu\xC3\xAAs]\r\nsdxGroupBox=Arraste uma coluna, aqui\r\n"
        "[English]\r\nsdxGroupBox=Drag a column header here\r\n"
        "[Espa\xC3\xB1ol]\r\nsdxGroupBox=Arrastre una columna\r\n");
    // Writes the buffered text to disk before the localizer opens the file.
    f.close();
    Localizer localizer;
    localizer.loadFromFile(path);
    localizer.setActive(true);
    EXPECT_EQ(localizer.languageCount(), 3);
    const std::pair<int, const char*> esperados[] = {{0, "Arraste uma coluna, aqui"},
                                                     {1, "Drag a column header here"},
                                                     {2, "Arrastre una columna"}};
    for (const auto& [indice, texto] : esperados) {
        localizer.setLanguageIndex(indice);
        EXPECT_EQ(localizer.translate("sdxGroupBox", "?"), QString::fromUtf8(texto)) << indice;
    }
    // A key that the file lacks returns the default passed in.
    EXPECT_EQ(localizer.translate("sdxOutro", "padrão"), QStringLiteral("padrão"));
}

}  // namespace
