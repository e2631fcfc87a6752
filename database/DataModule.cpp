#include "database/DataModule.h"

#include "database/DatabaseError.h"
#include "database/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace orvex {

void Localizer::loadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()).toStdString());
    f.close();
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("Malformed translation file %1").arg(path).toStdString());
    languages_ = ini.childGroups();
    texts_.clear();
    for (const QString& lang : languages_) {
        ini.beginGroup(lang);
        for (const QString& key : ini.childKeys()) texts_[lang][key] = ini.value(key).toString();
        ini.endGroup();
    }
}

QString Localizer::translate(const QString& name, const QString& fallback) const {
    if (!active_ || index_ < 0 || index_ >= languages_.size()) return fallback;
    return texts_.value(languages_[index_]).value(name, fallback);
}

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.afterConnect = [this](Database& db) { Database1AfterConnect(db); };
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() = default;

QString TDataModule_Library::translationFilePath() {
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("traducaodevexpress.ini"));
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = translationFilePath();
    if (!QFileInfo::exists(path)) return;
    cxLocalizer.loadFromFile(path);
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

RoleSettings RoleSettings::fromEnvironment() {
    return {qEnvironmentVariable("ORVEX_ROLE_NAME", QStringLiteral("ORVEX_USER")),
            qEnvironmentVariable("ORVEX_ROLE_PASSWORD")};
}

void TDataModule_Library::Database1AfterConnect(Database& database) {
    Connection& c = database.connection();
    // Enabling the application role only means something on a server; the embedded file has no
    // roles. The password is never written to a log or a message.
    const RoleSettings role = RoleSettings::fromEnvironment();
    if (c.engine() != QLatin1String("sqlite") && !role.password.isEmpty()) {
        // A role cannot be a bind parameter: the name must be a plain identifier and the
        // password is quoted.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
        if (!identifier.match(role.name).hasMatch())
            throw DatabaseError(QStringLiteral("Invalid role name in ORVEX_ROLE_NAME"));
        QString quoted = role.password;
        quoted.replace(u'"', QStringLiteral("\"\""));
        c.execute(QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(role.name, quoted));
    }
    c.execute(QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    bool ok = false;
    double empresa = database.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok) empresa = 1;
    Params p;
    p[QStringLiteral("empresa")] = empresa;
    c.execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), p);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    Query q;
    q.setSql(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    q.param(QStringLiteral("empresa")) = codigo_empresa;
    q.execSql();
}

}  // namespace orvex
