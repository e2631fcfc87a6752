#pragma once
// One row of a query kept by column name (case-insensitive), and the connection-bound statement
// helpers of the per-box processing: every statement of a box runs on the connection of the
// station that reads it, inside that box's transaction.

#include "database/Backend.h"
#include "database/Params.h"
#include "database/Query.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace orvex {

class Connection;

class TRegistro {
public:
    TRegistro() = default;
    // The query's current row; an empty record when the query has no current row.
    static TRegistro linhaAtual(const Query& query);
    // The query's row at a position; an empty record when the query is closed or has no such row.
    static TRegistro linhaDe(const Query& query, int linha);

    bool existe() const { return !valores_.isEmpty(); }
    // The column's value; Null when the record has no such column.
    Value operator[](const QString& coluna) const;
    void define(const QString& coluna, const Value& valor) { valores_[coluna] = valor; }

private:
    Params valores_;
};

// Statements on one connection.
class TAcessoBanco {
public:
    explicit TAcessoBanco(Connection& conexao) : conexao_(conexao) {}

    Connection& conexao() const { return conexao_; }
    // A query on this connection with its text and parameters, opened.
    Query abre(const QString& sql, const Params& parametros = {}) const;
    // The first row of a query; empty when it has none. The engine reads no further row.
    TRegistro primeiraLinha(const QString& sql, const Params& parametros = {}) const;
    // The first column of the first row; Null when there is no row.
    Value valor(const QString& sql, const Params& parametros = {}) const;
    // A write whose result the box does not read: inside the box's transaction it reaches the
    // database with the box's next statement that needs an answer (its failure is raised there).
    void executa(const QString& sql, const Params& parametros = {}) const;
    // Reads the box runs next, before any write of its own, sent ahead together where that saves
    // round trips (see Backend::prefetch); each is then run as usual and answered from there.
    void antecipa(const std::vector<Backend::Read>& leituras) const;
    // A read as primeiraLinha, valor and proximoValor run it (the first row only).
    static Backend::Read leituraPrimeiraLinha(const QString& sql, const Params& parametros = {});
    // The same, for a read whose answer no write of the box changes (a sequence's next value, a
    // company setting): kept across the box's writes.
    static Backend::Read leituraMantida(const QString& sql, const Params& parametros = {});
    // The next value of a sequence, through a "select seq.nextval ... from dual" text.
    double proximoValor(const QString& sqlSequencia) const;
    // The database server's date and time, and the session's user.
    QDateTime dataHoraServidor() const;
    static Backend::Read leituraDataHora();
    QString usuario() const;

    // Keeps every read run from now on in `leituras`, until the next write or until called with
    // nullptr (the box's reads, foreseen for the next box like it).
    void gravaLeituras(std::vector<Backend::Read>* leituras) const { gravadas_ = leituras; }

private:
    Query abrePrimeiraLinha(const QString& sql, const Params& parametros) const;
    void grava(const QString& sql, const Params& parametros, qsizetype linhas) const;

    Connection& conexao_;
    mutable std::vector<Backend::Read>* gravadas_ = nullptr;
};

}  // namespace orvex
