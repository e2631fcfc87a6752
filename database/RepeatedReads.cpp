/*
 * Replays a key's last recorded reads as a prefetch when a run starts, and stores the new
 * recording when it ends.
 */
#include "database/RepeatedReads.h"

namespace orvex {

RepeatedReads::Run::Run(RepeatedReads& reads, Connection& connection, const QString& key)
    : reads_(reads), connection_(connection), key_(key) {
    const auto last = reads_.last_.find(key_);
    if (last != reads_.last_.end()) connection_.prefetch(last->second);
    connection_.recordReads(&recorded_);
}

RepeatedReads::Run::~Run() {
    // Recording must stop before recorded_ is moved away and destroyed.
    connection_.recordReads(nullptr);
    // Only a new key can trigger the clearing.
    if (reads_.last_.size() >= kMostKeys && !reads_.last_.count(key_)) reads_.last_.clear();
    reads_.last_[key_] = std::move(recorded_);
}

void RepeatedReads::sendAfterCommit(Connection& connection, const QString& key) const {
    const auto last = last_.find(key);
    if (last != last_.end()) connection.prefetchAfterCommit(last->second);
}

}  // namespace orvex
