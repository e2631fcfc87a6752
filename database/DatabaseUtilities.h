#pragma once
// Small database and environment utilities the whole library calls. Each runs its own short
// query on "Data_Base" (or on the connection given, for callers that work on a connection of
// their own) and raises the database's error to its caller unless said otherwise.

#include "database/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace orvex {

class Connection;

// The session settings the host left in ORVEX.ORVEX_SESSION ("*BDE*" rows) as "name=value"
// lines joined by CR LF; the rows are deleted (the first reader consumes them).
QString LeConfiguracaoSessaoBDE();

// The database server's date and time.
QDateTime DataHoraServidor(Connection* conexao = nullptr);
// The statement DataHoraServidor runs (all of its rows), for sending it ahead.
QString SqlDataHoraServidor();

// The next value of a sequence; any failure raises "Sequence <name> não existe!".
double ProximoValorSequencia(const QString& sequenceName);

// The session's current company (an integer), Null when none is set.
Value EmpresaAtual();

// The database user of the session.
QString UsuarioBanco(Connection* conexao = nullptr);

// Company name in upper case; "<Todas>" for a code not above 0.
QString NomeEmpresa(double codigoEmpresa);

// The current company's logo; a null image when there is none or on any error.
QImage LogotipoEmpresa();

// The first column of the first row of "SELECT column FROM table WHERE keyColumn = :1" (plus
// "AND (extra)" when given); Null when there is no row. Names are fixed identifiers of callers.
Value BuscaValorCampo(const QString& table, const QString& column, const QString& keyColumn,
                      const Value& keyValue, const QString& extraCondition = {});

// A column of ORVEX.CONFIG_ORVEX; Null when the table is empty.
Value ValorConfiguracao(const QString& column, Connection* conexao = nullptr);

// Deletes the IN-list rows of a key in ORVEX.CLAUSULA_IN.
void LimpaClausulaIn(int chave, Connection* conexao = nullptr);
// Adds one value to a key's IN-list; the column follows the value's type; other types raise
// "Tipo de dado inválido!".
void InsereClausulaIn(int chave, const Value& value, Connection* conexao = nullptr);

// Records that a label layout was used, on the database of the given alias.
void SetaDataUtilizacaoLayout(const QString& databaseName, double idLayout);

// The name under which this work station's settings are stored.
QString NomeEstacao();

// The temporary folder, with its trailing separator.
QString DiretorioTemporario();

// Pairs of hexadecimal digits read as little-endian UTF-16 text. Decoding stops at the first
// pair that is not hexadecimal; an odd trailing digit or byte is ignored.
QString HexParaTexto(const QByteArray& hex);

}  // namespace orvex
