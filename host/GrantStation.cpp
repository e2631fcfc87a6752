/*
 * Gives a PostgreSQL role the rights a station needs and assigns production lines to its user.
 * grantStation checks the URI, the role name and the database before it changes anything, then
 * brings the functions and station tables up, runs the grants and last assigns the lines. That
 * order matters, because a grant on all tables or functions of a schema reaches only those that
 * exist at that moment. shareLines stands apart: it copies one user's lines and companies to other
 * users over a connection the caller provides.
 */
#include "host/GrantStation.h"

#include "database/Connection.h"
#include "database/Schema.h"
#include "database/postgres/PostgresBackend.h"
#include "host/Host.h"

#include <QRegularExpression>

#include <cstdio>
#include <stdexcept>

namespace orvex::host {

namespace {

// The schemas whose objects a station reads or calls.
const char* const kSchemas[] = {"orvex",     "orvex_pcp", "orvex_fis",     "orvex_ven",
                                "orvex_mat", "orvex_pec", "orvex_estacao", "orvex_sql"};

// The tables a station writes, with what it does to each; every other table it only reads.
struct Escrita {
    const char* tabela;
    // Placed as it stands between GRANT and ON, so it has to be a valid comma-separated list of
    // privileges.
    const char* direitos;
};
// SELECT is not listed because the schema-wide grant already gives it. A table the station starts
// writing to needs an entry here, and its schema must be in kSchemas.
const Escrita kEscritas[] = {
    {"orvex.orvex_session", "INSERT, DELETE"},
    {"orvex.clausula_in", "INSERT, DELETE"},
    {"orvex_fis.inconsistencia_contabilizacao", "DELETE"},
    {"orvex_pcp.producao_automatica", "INSERT"},
    {"orvex_pcp.lote_entrada", "INSERT, UPDATE, DELETE"},
    {"orvex_pcp.lote_entrada_nao_impressa", "INSERT"},
    {"orvex_pcp.lote_entrada_lote_abate", "INSERT, UPDATE"},
    {"orvex_pcp.lote_separacao", "INSERT, UPDATE"},
    {"orvex_pcp.pre_etiqueta", "UPDATE"},
    {"orvex_pcp.item_tabela_pcp", "UPDATE"},
    {"orvex_pcp.item_prateleira", "UPDATE"},
    {"orvex_pcp.etiqueta_interna", "UPDATE"},
    {"orvex_pcp.segunda_via", "INSERT"},
    {"orvex_pcp.conta_corrente_lote", "INSERT, DELETE"},
    {"orvex_pcp.parametro_balanca_item", "UPDATE"},
    {"orvex_pec.registro_abate", "UPDATE"},
    {"orvex_ven.layout_exp", "UPDATE"},
    {"orvex_estacao.resposta_pendente", "INSERT, UPDATE, DELETE"},
    {"orvex_estacao.estado_estacao", "INSERT, UPDATE"},
};

// A role name is written into the grants: only a plain name is taken, and it is quoted.
QString quotedRole(const QString& role) {
    // One first character plus up to 62 more makes 63, the longest name PostgreSQL keeps by
    // default. The quotes added below preserve upper and lower case, which an unquoted name would
    // lose by folding to lower case.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(role).hasMatch())
        throw std::invalid_argument(QStringLiteral("role %1: a role name is letters, digits and _")
                                        .arg(role)
                                        .toStdString());
    return QLatin1Char('"') + role + QLatin1Char('"');
}

// Expects the role already quoted. An entry becomes, for example, GRANT INSERT ON
// orvex_pcp.segunda_via TO "estacao1". Grants only add rights, so running them again does no harm,
// but dropping an entry from the table takes nothing away from a role that already has it.
QString grants(const QString& role) {
    QStringList sql;
    for (const char* schema : kSchemas) {
        const QString s = QString::fromLatin1(schema);
        sql << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, role)
            << QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, role)
            << QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2")
                   .arg(s, role)
            << QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2").arg(s, role);
    }
    for (const Escrita& e : kEscritas)
        sql << QStringLiteral("GRANT %1 ON %2 TO %3")
                   .arg(QLatin1String(e.direitos), QLatin1String(e.tabela), role);
    return sql.join(QStringLiteral(";\n"));
}

// Takes the plain name, not the quoted one: it is bound as a parameter and compared with the
// stored name, case included. A count returns one row even when nothing matches, so the first cell
// can be read directly.
void requireRole(Connection& c, const QString& role) {
    Params p;
    p[QStringLiteral("role")] = role;
    const ResultSet rs =
        c.execute(QStringLiteral("select count(*) from pg_roles where rolname = :role"), p);
    if (rs.rows.at(0).at(0).toInt() == 0)
        throw std::invalid_argument(QStringLiteral("role %1 does not exist: create its login first")
                                        .arg(role)
                                        .toStdString());
}

// Looks the line up first, so that an unknown id becomes a message about the line. Both inserts
// skip rows that are already there, so the same assignment can be repeated.
void assignLine(Connection& c, const QString& user, const QString& line) {
    Params p;
    p[QStringLiteral("usuario")] = user;
    p[QStringLiteral("linha")] = line.toLongLong();
    const ResultSet rs = c.execute(QStringLiteral("select count(*) from orvex_pcp.linha_producao"
                                                  " where id_linha_producao = :linha"),
                                   p);
    if (rs.rows.at(0).at(0).toInt() == 0)
        throw std::invalid_argument(QStringLiteral("no line %1").arg(line).toStdString());
    c.execute(QStringLiteral("insert into orvex_pcp.usuario_linha_producao (usuario,"
                             " id_linha_producao) select :usuario, :linha from dual"
                             " where not exists (select 1 from orvex_pcp.usuario_linha_producao"
                             " where usuario = :usuario and id_linha_producao = :linha)"),
              p);
    c.execute(QStringLiteral("insert into orvex.usuario_empresa (usuario, codigo_empresa)"
                             " select :usuario, l.codigo_empresa from orvex_pcp.linha_producao l"
                             " where l.id_linha_producao = :linha and not exists (select 1 from"
                             " orvex.usuario_empresa u where u.usuario = :usuario"
                             " and u.codigo_empresa = l.codigo_empresa)"),
              p);
}

}  // namespace

// Adds what each user lacks and removes nothing, so lines a user already had remain. It opens no
// transaction of its own; a caller that wants all users or none has to provide one.
void shareLines(Connection& connection, const QString& from, const QStringList& users) {
    for (const QString& user : users) {
        if (user == from) continue;
        Params p;
        p[QStringLiteral("de")] = from;
        p[QStringLiteral("para")] = user;
        connection.execute(
            QStringLiteral(
                "insert into orvex_pcp.usuario_linha_producao (usuario,"
                " id_linha_producao) select :para, d.id_linha_producao"
                " from orvex_pcp.usuario_linha_producao d where d.usuario = :de"
                " and not exists (select 1 from orvex_pcp.usuario_linha_producao x"
                " where x.usuario = :para and x.id_linha_producao = d.id_linha_producao)"),
            p);
        // Companies are copied from the source user's own rows, not worked out from the lines as
        // in assignLine, so a company without any shared line is passed on too.
        connection.execute(
            QStringLiteral("insert into orvex.usuario_empresa (usuario, codigo_empresa)"
                           " select :para, d.codigo_empresa from orvex.usuario_empresa d"
                           " where d.usuario = :de and not exists (select 1 from"
                           " orvex.usuario_empresa x where x.usuario = :para"
                           " and x.codigo_empresa = d.codigo_empresa)"),
            p);
    }
}

int grantStation(const GrantStationOptions& o) {
    if (!Connection::isServerUri(o.uri)) {
        printError(QStringLiteral("grant-station needs a plant server URI"));
        return kUsage;
    }
    // The messages use this form in place of o.uri, since a server URI can carry a password.
    const QString shown = PostgresBackend::redacted(o.uri);
    try {
        // Done before connecting, so a malformed name is refused without reaching the server.
        const QString role = quotedRole(o.role);
        auto connection = Connection::open(o.uri);
        if (!isStationDatabase(*connection))
            throw std::invalid_argument(
                QStringLiteral("%1: not a station database").arg(shown).toStdString());
        requireRole(*connection, o.role);
        PostgresBackend& server = *connection->postgres();
        server.runNativeScript(bundledScript(QStringLiteral("postgres/functions.sql")));
        addStationTables(*connection);
        server.runNativeScript(grants(role));
        // Covers the line assignments only. An unknown id among several throws before the commit,
        // so the lines before it are not committed either; the grants above are outside this
        // transaction.
        Transaction t(*connection);
        // The rows carry the name in upper case, the form in which the run command takes its
        // session user: role estacao1 is assigned as ESTACAO1.
        for (const QString& line : o.lines) assignLine(*connection, o.role.toUpper(), line);
        t.commit();
    } catch (const std::invalid_argument& e) {
        // Must stand before the general handler, since std::invalid_argument is also a
        // std::exception. It marks input the operator can correct, such as a wrong role, line or
        // database, and so returns the usage code; other errors return the failure code.
        printError(QString::fromUtf8(e.what()));
        return kUsage;
    } catch (const std::exception& e) {
        printError(QStringLiteral("%1: %2").arg(shown, QString::fromUtf8(e.what())));
        return kFailure;
    }
    std::printf("granted %s the station's rights on %s\n", o.role.toLocal8Bit().constData(),
                shown.toLocal8Bit().constData());
    return kOk;
}

}  // namespace orvex::host
