#include "database/WriteLocks.h"

namespace orvex {

namespace {

constexpr qint64 kIdBits = 48;
constexpr qint64 kIdMask = (qint64{1} << kIdBits) - 1;

}  // namespace

qint64 lockKey(LockKind kind, qint64 id) {
    return (static_cast<qint64>(kind) << kIdBits) | (id & kIdMask);
}

// FNV-1a over the name's UTF-8: the same key in every process (Qt's own hash is seeded per
// process, and stations on different computers must agree).
qint64 lockKey(LockKind kind, const QString& name) {
    quint64 hash = 14695981039346656037ull;
    for (const char c : name.toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return lockKey(kind, static_cast<qint64>(hash & static_cast<quint64>(kIdMask)));
}

}  // namespace orvex
