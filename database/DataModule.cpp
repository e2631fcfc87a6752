#include "database/DataModule.h"

#include "common/TextRules.h"
#include "database/DatabaseError.h"
#include "database/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace orvex {

namespace {

// The file's text: UTF-8 (with or without its byte-order mark), or the Windows code page when the
// bytes are not UTF-8.
QString textoDoArquivo(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : texto;
}

}  // namespace

// Languages are counted in the order their sections appear in the file: the station selects the
// file's second language.
void Localizer::loadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()).toStdString());
    const QString texto = textoDoArquivo(f.readAll());
    languages_.clear();
    texts_.clear();
    QString secao;
    for (const QString& bruta : texto.split(u'\n')) {
        const QString linha = trimControl(bruta);
        if (linha.isEmpty() || linha.startsWith(u';') || linha.startsWith(u'#')) continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            if (!languages_.contains(secao)) languages_.append(secao);
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        if (secao.isNull() || igual <= 0) continue;
        texts_[secao][linha.left(igual).trimmed()] = linha.mid(igual + 1).trimmed();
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
    const QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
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
