/*
 * Runs a box's statements on one connection and copies result rows into records that no longer
 * need their query. The abre and first-row reads note their text, parameters and row limit in the
 * caller's list, when one is set, before the query opens; executa ends that noting. The static
 * helpers build the same kind of description without running it, for antecipa to send ahead. The
 * server's clock and user are read through shared helpers and are not noted.
 */
#include "registration/RegistroConsulta.h"

#include "database/Connection.h"
#include "database/DatabaseUtilities.h"
#include "registration/ConsultasProcessamento.h"

namespace orvex {

TRegistro TRegistro::linhaAtual(const Query& query) {
    TRegistro registro;
    if (query.eof()) return registro;
    // A column name that appears twice is taken once, at its first occurrence.
    for (const QString& coluna : query.fieldNames())
        if (!registro.valores_.contains(coluna)) registro.valores_[coluna] = query.field(coluna);
    return registro;
}

TRegistro TRegistro::linhaDe(const Query& query, int linha) {
    TRegistro registro;
    // Positions count from 0: with 3 records, 0 to 2 give a row and 3 gives an empty record.
    if (!query.active() || linha < 0 || linha >= query.recordCount()) return registro;
    for (const QString& coluna : query.fieldNames())
        if (!registro.valores_.contains(coluna))
            registro.valores_[coluna] = query.fieldAt(linha, coluna);
    return registro;
}

Value TRegistro::operator[](const QString& coluna) const {
    const Value* v = valores_.find(coluna);
    return v ? *v : Value::null();
}

namespace {

Query comParametros(Connection& conexao, const QString& sql, const Params& parametros) {
    Query q(conexao, sql);
    // The lookup is dereferenced unchecked because each name comes from the same Params.
    for (const QString& nome : parametros.names()) q.param(nome) = *parametros.find(nome);
    return q;
}

}  // namespace

void TAcessoBanco::grava(const QString& sql, const Params& parametros, qsizetype linhas) const {
    // The list belongs to the caller and must outlive the noting. A read whose opening raises is
    // already in it.
    if (gravadas_) gravadas_->push_back({sql, parametros, linhas});
}

Query TAcessoBanco::abre(const QString& sql, const Params& parametros) const {
    grava(sql, parametros, Backend::kAllRows);
    Query q = comParametros(conexao_, sql, parametros);
    q.open();
    return q;
}

Query TAcessoBanco::abrePrimeiraLinha(const QString& sql, const Params& parametros) const {
    grava(sql, parametros, 1);
    Query q = comParametros(conexao_, sql, parametros);
    q.openFirstRow();
    return q;
}

TRegistro TAcessoBanco::primeiraLinha(const QString& sql, const Params& parametros) const {
    return TRegistro::linhaAtual(abrePrimeiraLinha(sql, parametros));
}

Value TAcessoBanco::valor(const QString& sql, const Params& parametros) const {
    const Query q = abrePrimeiraLinha(sql, parametros);
    if (q.eof() || q.fieldNames().isEmpty()) return Value::null();
    return q.field(q.fieldNames().front());
}

void TAcessoBanco::executa(const QString& sql, const Params& parametros) const {
    // Detached before the write is queued: a read that follows a write cannot be sent ahead with
    // those that open the next box.
    gravadas_ = nullptr;
    conexao_.executeLater(sql, parametros);
}

void TAcessoBanco::antecipa(const std::vector<Backend::Read>& leituras) const {
    conexao_.prefetch(leituras);
}

Backend::Read TAcessoBanco::leituraPrimeiraLinha(const QString& sql, const Params& parametros) {
    return {sql, parametros, 1};
}

Backend::Read TAcessoBanco::leituraMantida(const QString& sql, const Params& parametros) {
    Backend::Read leitura = leituraPrimeiraLinha(sql, parametros);
    leitura.keptAcrossWrites = true;
    return leitura;
}

double TAcessoBanco::proximoValor(const QString& sqlSequencia) const {
    return valor(sqlSequencia).toDouble();
}

QDateTime TAcessoBanco::dataHoraServidor() const {
    return DataHoraServidor(&conexao_);
}

Backend::Read TAcessoBanco::leituraDataHora() {
    return {SqlDataHoraServidor(), {}, Backend::kAllRows};
}

QString TAcessoBanco::usuario() const {
    return UsuarioBanco(&conexao_);
}

}  // namespace orvex
