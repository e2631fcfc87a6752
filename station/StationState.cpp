/*
 * Keeps the plant view's row in memory under a mutex, where setters change it from more than one
 * thread, and copies it to the database when it is due. writeIfDue takes the connection's lock
 * first and the row's lock second, copies the row out, and runs the SQL with the row's lock
 * released, so a setter does not wait for the database. A failed write raises the change flag
 * again, which makes the row due at the next call.
 */
#include "station/StationState.h"

#include "database/Connection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#ifndef ORVEX_VERSION
// Used when the build defines no version; the text goes into the row's versao column.
#define ORVEX_VERSION "dev"
#endif

namespace orvex {

namespace {

// Changes nothing when the line has no row yet; kInsert then adds it from the same parameters.
const QString kUpdate = QStringLiteral(
    "update orvex_estacao.estado_estacao\n"
    "   set nome_estacao = :nome_estacao, processo = :processo, estado = :estado,\n"
    "       status = :status, filas = :filas, banco_disponivel = :banco_disponivel,\n"
    "       ultima_caixa = :ultima_caixa, versao = :versao, duracao_buckets = :duracao_buckets,\n"
    "       caixas_medidas = :caixas_medidas, soma_duracao = :soma_duracao,\n"
    "       data_atualizacao = sysdate\n"
    " where id_linha_producao = :id_linha_producao");

// Only when the line has no row yet: with the update before it, both go with the transaction's
// end, without waiting for the update's count.
const QString kInsert = QStringLiteral(
    "insert into orvex_estacao.estado_estacao (id_linha_producao, nome_estacao, processo,\n"
    "       estado, status, filas, banco_disponivel, ultima_caixa, versao, duracao_buckets,\n"
    "       caixas_medidas, soma_duracao, data_atualizacao)\n"
    "select :id_linha_producao, :nome_estacao, :processo, :estado, :status, :filas,\n"
    "       :banco_disponivel, :ultima_caixa, :versao, :duracao_buckets, :caixas_medidas,\n"
    "       :soma_duracao, sysdate from dual\n"
    " where not exists (select 1 from orvex_estacao.estado_estacao\n"
    "                    where id_linha_producao = :id_linha_producao)");

// One set of parameters serves both statements. The station name is cut to 60 characters and the
// status to 400, so a long device text is stored shortened.
Params paramsOf(const StationState::Row& r) {
    Params p;
    p[QStringLiteral("id_linha_producao")] = r.line;
    p[QStringLiteral("nome_estacao")] = r.station.left(60);
    p[QStringLiteral("processo")] = r.process;
    p[QStringLiteral("estado")] = r.state;
    p[QStringLiteral("status")] = r.status.left(400);
    p[QStringLiteral("filas")] = r.queues;
    p[QStringLiteral("banco_disponivel")] = r.databaseAvailable ? 1 : 0;
    // The date is invalid until the first box is done; the column is null until then.
    p[QStringLiteral("ultima_caixa")] = r.lastBox.isValid() ? Value(r.lastBox) : Value::null();
    p[QStringLiteral("versao")] = QStringLiteral(ORVEX_VERSION);
    p[QStringLiteral("duracao_buckets")] = StationState::bucketsText(r.buckets);
    p[QStringLiteral("caixas_medidas")] = static_cast<qint64>(r.boxes);
    p[QStringLiteral("soma_duracao")] = r.seconds;
    return p;
}

// While the user-interface thread writes the row, another program's lock on the embedded file is
// waited for only briefly: the row is written at the next chance instead.
class ShortWaitForLocks {
public:
    // The old timeout is read before the body shortens it. The shortening applies only to an
    // IfFree write on the embedded database; in other cases both constructor and destructor leave
    // the connection as it is.
    ShortWaitForLocks(Connection& connection, StationState::Wait wait)
        : connection_(connection),
          previous_(connection.busyTimeout()),
          active_(wait == StationState::Wait::IfFree && connection.sqlite()) {
        if (active_) connection_.setBusyTimeout(kShortWaitMs);
    }
    // Runs on an exception too, so the reading thread does not inherit the short wait on the
    // shared connection.
    ~ShortWaitForLocks() {
        if (active_) connection_.setBusyTimeout(previous_);
    }
    ShortWaitForLocks(const ShortWaitForLocks&) = delete;
    ShortWaitForLocks& operator=(const ShortWaitForLocks&) = delete;

private:
    static constexpr int kShortWaitMs = 200;
    Connection& connection_;
    int previous_;
    bool active_;
};

}  // namespace

// The line stays at -1 here, so writeIfDue does nothing until setLine has been called.
StationState::StationState() {
    row_.process = QCoreApplication::applicationPid();
}

void StationState::setLine(int line, const QString& station) {
    std::lock_guard lock(mutex_);
    if (row_.line != line || row_.station != station) stateChanged_ = true;
    row_.line = line;
    row_.station = station;
}

void StationState::setState(const QString& state) {
    std::lock_guard lock(mutex_);
    if (row_.state == state) return;
    row_.state = state;
    stateChanged_ = true;
}

// Does not raise the change flag: status texts change often, and a new one goes out with the next
// due write. The same holds for setQueues.
void StationState::setStatus(const QString& text) {
    std::lock_guard lock(mutex_);
    row_.status = text;
}

void StationState::setQueues(const QString& queues) {
    std::lock_guard lock(mutex_);
    row_.queues = queues;
}

void StationState::setDatabaseAvailable(bool available) {
    std::lock_guard lock(mutex_);
    if (row_.databaseAvailable == available) return;
    row_.databaseAvailable = available;
    stateChanged_ = true;
}

// Each bucket counts the boxes that took its bound or less. A box of 0.3 s raises the buckets for
// 0.5, 1, 2.5, 5 and 10, so a fresh row reads 0;0;0;1;1;1;1;1. A box of 12 s raises no bucket and
// shows only in boxes and seconds.
void StationState::boxDone(double seconds, const QDateTime& when) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++row_.buckets[i];
    ++row_.boxes;
    row_.seconds += seconds;
    row_.lastBox = when;
}

StationState::Row StationState::row() const {
    std::lock_guard lock(mutex_);
    return row_;
}

QString StationState::bucketsText(const std::array<std::uint64_t, kBuckets.size()>& buckets) {
    QStringList counts;
    for (std::uint64_t n : buckets) counts << QString::number(n);
    return counts.join(u';');
}

void StationState::writeIfDue(Connection& connection, Wait wait) {
    // Taken before mutex_ and held through the write. Code that holds mutex_ must not then ask for
    // the connection, or the two threads could wait for each other.
    std::unique_lock<std::recursive_mutex> busy(connection.mutex(), std::defer_lock);
    if (wait == Wait::Yes)
        busy.lock();
    else if (!busy.try_lock())
        return;
    Row row;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // With nothing changed, a call 3 s after the last write returns and one after 5 s writes.
        // A raised flag skips the interval, and the flag starts raised, so the first call with a
        // line writes.
        if (row_.line < 0 || (!stateChanged_ && now - lastWrite_ < kInterval)) return;
        row = row_;
        // Lowered before the write, in the same locked step as the copy: a setter that runs during
        // the write raises it again and its change is not lost.
        stateChanged_ = false;
        lastWrite_ = now;
    }
    try {
        const ShortWaitForLocks shortWait(connection, wait);
        write(connection, row);
        if (failing_) qInfo().noquote() << QStringLiteral("Estado da estação gravado novamente");
        failing_ = false;
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        stateChanged_ = true;  // the next chance writes it
        if (!failing_)
            qWarning().noquote() << QStringLiteral("Estado da estação não gravado:") << e.what();
        failing_ = true;
    }
}

void StationState::write(Connection& connection, const Row& row) {
    const Params p = paramsOf(row);
    // The line's own row: the boxes of other stations go on meanwhile.
    Transaction t(connection, WriteLock::Declared);
    connection.executeLater(kUpdate, p);
    connection.executeLater(kInsert, p);
    t.commit();
}

}  // namespace orvex
