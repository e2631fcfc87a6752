#pragma once
// The row a running station keeps in orvex_estacao.estado_estacao for the plant view: its state
// and status text, the boxes waiting per channel, when its last box was done and how long its
// boxes take. The supervisor and the reading thread change it; it reaches the database only
// through the station's own connection, never on a second one: the reading thread writes it
// between boxes, the user-interface thread when the connection is free, so neither ever waits
// for the other's statements nor races a box's transaction.

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace orvex {

class Connection;

class StationState {
public:
    // A row is rewritten at least this often while nothing changes, so that the plant view can
    // tell a running station from one that is gone.
    static constexpr std::chrono::seconds kInterval{5};
    // Upper bounds (seconds) of the box processing time's histogram buckets.
    static constexpr std::array<double, 8> kBuckets{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

    struct Row {
        int line = -1;  // none yet: nothing is written
        QString station;
        qint64 process = 0;
        QString state;
        QString status;
        QString queues;  // "leitor=0;aplipack=2;torfresma=0"
        bool databaseAvailable = true;
        QDateTime lastBox;
        std::array<std::uint64_t, kBuckets.size()> buckets{};  // cumulative
        std::uint64_t boxes = 0;
        double seconds = 0;
    };

    StationState();

    // The line a run serves and the computer's station name.
    void setLine(int line, const QString& station);
    // A change of state is written at the next chance, whatever the interval.
    void setState(const QString& state);
    void setStatus(const QString& text);
    void setQueues(const QString& queues);
    void setDatabaseAvailable(bool available);
    // A box was processed in `seconds`, done at `when`.
    void boxDone(double seconds, const QDateTime& when);
    Row row() const;
    // The histogram's counts as the row stores them: "c1;c2;...;c8".
    static QString bucketsText(const std::array<std::uint64_t, kBuckets.size()>& buckets);

    enum class Wait {
        Yes,     // the caller may wait for the connection (the reading thread between boxes)
        IfFree,  // write only if no other thread holds the connection now
    };
    // Writes the row when its state changed since the last write or kInterval has passed. A
    // failed write is reported once on the log and retried at the next chance; the station goes on.
    void writeIfDue(Connection& connection, Wait wait);

private:
    void write(Connection& connection, const Row& row);

    mutable std::mutex mutex_;
    Row row_;
    bool stateChanged_ = true;
    std::chrono::steady_clock::time_point lastWrite_{};
    bool failing_ = false;
};

}  // namespace orvex
