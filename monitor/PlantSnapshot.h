#pragma once
// What the plant view shows, read from the station database at one moment: every automated line
// with its station's state row and its boxes of the day, the day's products with their weights,
// and the open separation lots. Only rows of the current day are read, each through an index.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace orvex {

class Connection;

namespace monitor {

// A station's row is its station's only while it is this recent (the station rewrites it every
// few seconds).
constexpr int kFreshSeconds = 15;
constexpr int kBucketCount = 8;
// Upper bounds (seconds) of the box time buckets, as the stations count them.
constexpr std::array<double, kBucketCount> kBucketBounds{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

struct StationRow {
    QString station;
    qint64 process = 0;
    QString state;
    QString status;
    QList<QPair<QString, int>> queues;  // channel, boxes waiting
    bool databaseAvailable = true;
    QDateTime lastBox;
    QString version;
    std::array<std::uint64_t, kBucketCount> buckets{};  // cumulative
    std::uint64_t boxes = 0;
    double seconds = 0;
    QDateTime written;
};

// One product's boxes of the day on a line: their net weights against the product's limits.
struct ProductDay {
    int product = 0;
    QString code;
    QString description;
    double nominal = 0;  // the product's net weight; 0 when it has none
    double minimum = 0;  // the lowest and highest weight a box may have; 0 when unknown
    double maximum = 0;
    std::vector<double> weights;
    // Kilograms packed above the nominal weight, over every box.
    double giveaway() const;
};

// A separation lot still being filled.
struct SeparationLot {
    int product = 0;
    QString code;
    QString description;
    int sequence = 0;
    double weight = 0;
    double limit = 0;
};

struct LineDay {
    int id = 0;
    QString description;
    QString supplier;
    bool hasStation = false;  // a row written within kFreshSeconds
    StationRow row;           // the last row written, fresh or not
    bool hasRow = false;
    int registered = 0;
    int failed = 0;
    QMap<QString, int> failuresByCode;  // "ERROR_0005" -> boxes
    QMap<int, int> boxesPerMinute;      // minute of the day -> boxes
    QDateTime lastLogged;               // the newest box of the day in the log
    QMap<int, ProductDay> products;     // by product

    // "no station" when no fresh row tells the line's state.
    QString state() const;
    // Boxes per minute over the ten minutes before `now`.
    double recentRate(const QDateTime& now) const;
};

struct PlantSnapshot {
    QDateTime now;  // the database's clock
    std::vector<LineDay> lines;
    std::vector<SeparationLot> lots;  // open lots of the day
};

// Reads the snapshot; raises the database's error.
PlantSnapshot readSnapshot(Connection& connection);

}  // namespace monitor
}  // namespace orvex
