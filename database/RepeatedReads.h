#pragma once
// Work that comes again and again on a connection (a box's label) reads the same rows each time,
// mostly with the same values. When it starts, the reads it ran last time for the same key (a
// box's product) are sent ahead in one round trip (Connection::prefetch); each of its reads is
// answered from there only when its text and values are the very same, and runs as usual
// otherwise. What it reads this time is recorded for the next time of its key.

#include "database/Connection.h"

#include <unordered_map>
#include <vector>

namespace orvex {

class RepeatedReads {
public:
    // One run of the work, from construction to destruction, on one thread at a time.
    class Run {
    public:
        Run(RepeatedReads& reads, Connection& connection, const QString& key = {});
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        RepeatedReads& reads_;
        Connection& connection_;
        QString key_;
        std::vector<Backend::Read> recorded_;
    };

    // The reads of the key's last run go with the end of the connection's current transaction,
    // when that work follows it (see Connection::prefetchAfterCommit).
    void sendAfterCommit(Connection& connection, const QString& key) const;

private:
    // Keys beyond this many start the memory afresh.
    static constexpr std::size_t kMostKeys = 64;
    std::unordered_map<QString, std::vector<Backend::Read>> last_;
};

}  // namespace orvex
