#pragma once
// The host's "monitor" command: the plant view over a station database.

#include "host/CommandLine.h"

#include <QHostAddress>

#include <optional>

namespace orvex::host {

struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};
// "ADDR:PORT" ("[ADDR]:PORT" for IPv6); nothing when it is not one.
std::optional<ListenAddress> readListenAddress(const QString& text);

// Serves until SIGINT or SIGTERM; expects the application object to exist already.
int runMonitor(const MonitorOptions& options);

}  // namespace orvex::host
