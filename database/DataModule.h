#pragma once
// The library's shared data module: the one database component "Data_Base" every query of the
// library runs on, the language dispatcher and the grid texts' localizer.

#include "common/LanguageDispatcher.h"
#include "database/Database.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace orvex {

// Texts of the grids and editors in the languages of a translation file (INI: one section per
// language, "name=text" lines).
class Localizer {
public:
    // Reads the file; raises when it exists but cannot be read.
    void loadFromFile(const QString& path);
    int languageCount() const { return static_cast<int>(languages_.size()); }
    void setLanguageIndex(int index) { index_ = index; }
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }
    QString translate(const QString& name, const QString& fallback) const;

private:
    QStringList languages_;
    QHash<QString, QHash<QString, QString>> texts_;  // language -> name -> text
    int index_ = 0;
    bool active_ = false;
};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    Database Database1{QStringLiteral("Data_Base")};
    TsiLangDispatcher siLangDispatcher_Main;
    Localizer cxLocalizer;

    // Loads the translation file beside the host program, when there is one.
    void DataModuleCreate();
    // After the library opened the connection itself (never after adopting the host's).
    void Database1AfterConnect(Database& database);
    void SetEmpresa(double codigo_empresa);

    // Folder of the translation file; the host program's folder unless a test sets another.
    static QString translationFilePath();
};

// The role the library enables when it opens its own connection; installation settings read
// from the environment (ORVEX_ROLE_NAME, ORVEX_ROLE_PASSWORD), never from the code.
struct RoleSettings {
    QString name;
    QString password;
    static RoleSettings fromEnvironment();
};

}  // namespace orvex
