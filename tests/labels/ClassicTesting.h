#pragma once
// Shared pieces of the classic layout and bookkeeping tests: a job runner that records the
// operator's messages, and classic layouts written into the test database.

#include "tests/labels/LabelTesting.h"

#include "labels/U_GeraEtiquetaProducao.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace orvex::test {

struct ShownMessage {
    QString text;
    int fontSize = 0;
    bool operator==(const ShownMessage&) const = default;
};

// One field of a classic layout row: record order, kind, mask, width, content, trim.
struct ClassicField {
    int record = 1;
    QString tipo;
    QString formato;
    int tamanho = 0;
    QString conteudo;
    int elimina = 0;
};

// A classic layout: its header, its records (order -> fixed) and its fields.
struct ClassicLayout {
    int id = 95;
    QString sql;
    std::vector<std::pair<int, int>> records;  // order, fixed
    std::vector<ClassicField> fields;
    int ativo = 1;
};
void insertClassicLayout(TestDatabase& db, const ClassicLayout& layout);

class ClassicJobTest : public ::testing::Test {
protected:
    TestDatabase db;
    QTemporaryDir dir;
    LabelPrinterSink printer;
    QList<ShownMessage> messages;

    void SetUp() override;
    void TearDown() override;

    QString portFile() const { return dir.filePath(QStringLiteral("printer-port")); }
    QByteArray portBytes() const;
    bool portWritten() const;
    // A label on the classic layout 95 to the file port.
    TEtiqueta classicLabel(const QString& box = QStringLiteral("00000001")) const;
    std::shared_ptr<LabelJobState> runJob(const TEtiqueta& e);
};

}  // namespace orvex::test
