/*
 * Runs small single-purpose queries and hands back one plain value, with a Query that lives for
 * one call. Functions that accept a connection build their Query through consulta, so a null
 * pointer means the default database. The IN-list and layout writes never open a Query: they pass
 * text and values to the connection's executeLater. The last three functions use no database and
 * work only from the environment or their argument.
 */
#include "database/DatabaseUtilities.h"

#include "common/TextRules.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"

#include <QDir>
#include <QHostInfo>

namespace orvex {

namespace {

// LeConfiguracaoSessaoBDE spells the same marker out in both of its LIKE patterns, so a change
// here has to be made there too.
const QString kSessionPrefix = QStringLiteral("*BDE*");

// A query on the given connection, or on "Data_Base" when none is given.
Query consulta(Connection* conexao) {
    return conexao ? Query(*conexao) : Query();
}

}  // namespace

QString LeConfiguracaoSessaoBDE() {
    Query q;
    q.setSql(QStringLiteral(
        "select * from orvex.orvex_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList lines;
    for (; !q.eof(); q.next()) {
        QString name = q.field(QStringLiteral("name")).toString();
        name.remove(kSessionPrefix);
        lines.append(name + u'=' + q.field(QStringLiteral("c_value")).toString());
    }
    q.close();
    // The lines are already copied out of the query, so deleting the rows cannot affect the
    // result. When nothing was read, no delete is sent.
    if (!lines.isEmpty()) {
        q.setSql(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"));
        q.execSql();
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString SqlDataHoraServidor() {
    return QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
}

QDateTime DataHoraServidor(Connection* conexao) {
    Query q = consulta(conexao);
    q.setSql(SqlDataHoraServidor());
    q.open();
    return q.field(QStringLiteral("Data")).toDateTime();
}

// The name becomes part of the statement text, because SQL cannot bind an identifier; callers must
// pass a plain sequence name. Whatever fails inside, the caller gets a std::runtime_error and not
// a DatabaseError, so the kind of failure cannot be asked of it.
double ProximoValorSequencia(const QString& sequenceName) {
    const QString name = sequenceName.trimmed();
    try {
        Query q;
        q.setSql(QStringLiteral("SELECT ") + name +
                 QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.open();
        return q.field(QStringLiteral("SEQUENCIAL")).toDouble();
    } catch (const std::exception&) {
        throw std::runtime_error(
            (QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!")).toStdString());
    }
}

Value EmpresaAtual() {
    Query q;
    q.setSql(QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual"));
    q.open();
    const Value v = q.field(QStringLiteral("EMPRESA"));
    // Tested before the conversion, so that a session without a company stays distinct from one
    // whose company is 0.
    if (v.isVoid()) return Value::null();
    return Value(v.toInt());
}

QString UsuarioBanco(Connection* conexao) {
    Query q = consulta(conexao);
    q.setSql(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    return q.field(QStringLiteral("USER")).toString();
}

QString NomeEmpresa(double codigoEmpresa) {
    // Written as a negation so that NaN is caught as well; a test for codigoEmpresa <= 0 would let
    // it through to the query.
    if (!(codigoEmpresa > 0)) return QStringLiteral("<Todas>");
    Query q;
    q.setSql(QStringLiteral(
        "select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.param(QStringLiteral("empresa")) = codigoEmpresa;
    q.open();
    if (q.eof()) return {};
    return q.field(QStringLiteral("NOME")).toString().toUpper();
}

QImage LogotipoEmpresa() {
    try {
        Query q;
        q.setSql(QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"));
        q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA"));
        q.open();
        if (q.eof()) return {};
        const Value logo = q.field(QStringLiteral("LOGOTIPO"));
        if (logo.isVoid()) return {};
        QImage image;
        image.loadFromData(logo.toBlob());
        return image;
    } catch (...) {
        return {};
    }
}

Value BuscaValorCampo(const QString& table, const QString& column, const QString& keyColumn,
                      const Value& keyValue, const QString& extraCondition) {
    Query q;
    q.setSql(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
             QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1"));
    // The parentheses keep an OR inside the extra condition from escaping the key filter: A = 1 OR
    // B = 2 still applies only to rows with the wanted key.
    if (!extraCondition.isEmpty()) q.addSql(QStringLiteral("AND (") + extraCondition + u')');
    // The key is bound as text whatever its type. A void key is bound as it is, and since an SQL
    // comparison with null is never true, the answer is then Null.
    q.param(QStringLiteral("1")) = keyValue.isVoid() ? keyValue : Value(keyValue.toString());
    q.open();
    if (q.eof()) return Value::null();
    return q.result().rows.front().front();
}

Value ValorConfiguracao(const QString& column, Connection* conexao) {
    Query q = consulta(conexao);
    q.setSql(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ORVEX.CONFIG_ORVEX"));
    q.open();
    if (q.eof()) return Value::null();
    return q.field(column);
}

// The IN-list is scratch: nobody reads what its writes answer, so inside a transaction they go
// with the statement that reads the list.
void LimpaClausulaIn(int chave, Connection* conexao) {
    Params p;
    p[QStringLiteral("Chave")] = chave;
    // The temporary Query serves only to find the connection, given or default; no statement runs
    // through it.
    consulta(conexao).connection().executeLater(
        QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave"), p);
}

void InsereClausulaIn(int chave, const Value& value, Connection* conexao) {
    QString column;
    // Each fragment also closes the column list that the INSERT text opens. An Int32 gives ( CHAVE
    // , NUMERO ) and a Text gives ( CHAVE , CARACTER ), while the value itself is bound as text in
    // each case. An unsupported type throws before anything is handed to the connection.
    switch (value.type()) {
        case Value::Type::Int32:
        case Value::Type::Double:
            column = QStringLiteral("NUMERO ) ");
            break;
        case Value::Type::DateTime:
            column = QStringLiteral("DATA )");
            break;
        case Value::Type::Text:
            column = QStringLiteral("CARACTER ) ");
            break;
        default:
            throw std::runtime_error("Tipo de dado inválido!");
    }
    Params p;
    p[QStringLiteral("CHAVE")] = chave;
    p[QStringLiteral("DADOS")] = value.toString();
    consulta(conexao).connection().executeLater(
        QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \n") + column +
            QStringLiteral("\nVALUES ( :CHAVE , :DADOS )"),
        p);
}

// The layout's own row is all it writes: a printed label neither waits for other stations' boxes
// nor holds them back, and on a server the call goes with the transaction's end (one round
// trip).
void SetaDataUtilizacaoLayout(const QString& databaseName, double idLayout) {
    Query q(databaseName);
    q.setSql(QStringLiteral(" begin "));
    q.addSql(QStringLiteral("   orvex_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    q.addSql(QStringLiteral(" end; "));
    q.param(QStringLiteral("ID_LAYOUT_EXP")) = idLayout;
    // Inside a transaction of the caller's, it goes with that one's end.
    Transaction uso(q.connection(), WriteLock::Declared);
    // The Query only assembles the text and its parameter. The statement has to be passed on while
    // uso is open and before commitLater, or it would fall outside that transaction.
    q.connection().executeLater(q.sql(), q.params());
    uso.commitLater();
}

QString NomeEstacao() {
    const QString client = qEnvironmentVariable("ClientName");
    // The checks of emptiness, known placeholders and length look at the trimmed value; the name
    // returned keeps the variable as it is.
    const QString trimmed = trimControl(client);
    // A name needs at least four characters: PC1 falls through to the computer name, PC01 is kept.
    const bool unusable = trimmed.isEmpty() || trimmed == u"Console" ||
                          trimmed == u"MS Sans Serif" || trimmed.size() <= 3 ||
                          client.contains(u'?') || client.contains(QChar(0x00FF));
    if (!unusable) return client.toUpper();
    // The computer name, as the system gives it in a buffer of 16 characters.
    return QHostInfo::localHostName().left(15).toUpper();
}

QString DiretorioTemporario() {
    QString dir = QDir::tempPath();
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir.left(260);
}

QString HexParaTexto(const QByteArray& hex) {
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        const int b = hex.mid(i, 2).toInt(&ok, 16);
        // toInt accepts a sign, so +5 would pass as the byte 5; the explicit test makes it end the
        // decoding like any other bad pair.
        if (!ok || hex[i] == '+' || hex[i] == '-') break;
        bytes.append(static_cast<char>(b));
    }
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // The unsigned casts stop a byte above 7F from being sign-extended and spoiling the other
        // half. For the input 41004200 the bytes are 41 00 42 00, which combine to 0041 and 0042,
        // the text AB.
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

}  // namespace orvex
