// The lines as JSON, for the page and for other programs.

#include "common/Formats.h"
#include "monitor/PlantAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace orvex::monitor {

namespace {

// The page gets this many counts per product, whatever the number of boxes.
constexpr int kWeightBins = 20;

// An invalid time becomes JSON null, so the key is still present for the reader.
QJsonValue dateTime(const QDateTime& dt) {
    return dt.isValid() ? QJsonValue(formats::formatDateTime(dt)) : QJsonValue();
}

// Three decimals, which for kilograms means whole grams: 12.34567 becomes 12.346.
double round3(double v) {
    return std::round(v * 1000) / 1000;
}

// The weights spread over kWeightBins equal bins that also cover the product's limits.
QJsonObject histogram(const ProductDay& p) {
    // Needs at least one weight, since both iterators are dereferenced; products() skips a product
    // without any.
    const auto [lowest, highest] = std::minmax_element(p.weights.begin(), p.weights.end());
    double from = *lowest;
    double to = *highest;
    for (double limit : {p.minimum, p.maximum, p.nominal}) {
        // A limit of 0 or less counts as not set; taking it in would stretch the range down to
        // zero.
        if (limit <= 0) continue;
        from = std::min(from, limit);
        to = std::max(to, limit);
    }
    if (to - from < 1e-9) {  // every box of the same weight, and no limits: one kilogram around it
        from -= 0.5;
        to += 0.5;
    }
    // From 10 to 12 kg the width is 0.1, so 10.25 gives 2.5 and falls in bin 2. The heaviest box,
    // at 12, gives 20 and is clamped into the last bin, 19.
    const double width = (to - from) / kWeightBins;
    QJsonArray counts;
    std::vector<int> bins(kWeightBins, 0);
    for (double w : p.weights)
        ++bins[static_cast<std::size_t>(
            std::clamp(static_cast<int>((w - from) / width), 0, kWeightBins - 1))];
    for (int n : bins) counts.append(n);
    // The width goes out unrounded because its error would add up over the bins: 0.0125 rounded to
    // 0.013 would make 20 bins span 0.26 instead of 0.25.
    return {{QStringLiteral("from"), round3(from)},
            {QStringLiteral("width"), width},
            {QStringLiteral("counts"), counts}};
}

QJsonArray products(const LineDay& line) {
    QJsonArray list;
    for (const ProductDay& p : line.products) {
        // Without weights the average would divide by zero and histogram would have no lowest or
        // highest.
        if (p.weights.empty()) continue;
        double sum = 0;
        for (double w : p.weights) sum += w;
        list.append(QJsonObject{
            {QStringLiteral("code"), p.code},
            {QStringLiteral("description"), p.description},
            {QStringLiteral("nominal"), p.nominal},
            {QStringLiteral("minimum"), round3(p.minimum)},
            {QStringLiteral("maximum"), round3(p.maximum)},
            {QStringLiteral("boxes"), static_cast<int>(p.weights.size())},
            {QStringLiteral("averageWeight"), round3(sum / static_cast<double>(p.weights.size()))},
            {QStringLiteral("giveaway"), round3(p.giveaway())},
            {QStringLiteral("histogram"), histogram(p)}});
    }
    return list;
}

// The open separation lots of the products the line made today.
QJsonArray lots(const LineDay& line, const PlantSnapshot& s) {
    QJsonArray list;
    for (const SeparationLot& lot : s.lots) {
        // The snapshot's lots are not tied to a line, so a lot appears under each line that has
        // its product.
        if (!line.products.contains(lot.product)) continue;
        list.append(QJsonObject{{QStringLiteral("code"), lot.code},
                                {QStringLiteral("description"), lot.description},
                                {QStringLiteral("sequence"), lot.sequence},
                                {QStringLiteral("weight"), round3(lot.weight)},
                                {QStringLiteral("limit"), round3(lot.limit)}});
    }
    return list;
}

QJsonObject perMinute(const LineDay& line, const QDateTime& now) {
    // Minutes are counted from midnight: 06:05 is 365.
    const int last = now.time().hour() * 60 + now.time().minute();
    // A line without boxes starts at the current minute and so gets a single count of 0.
    const int first = line.boxesPerMinute.isEmpty() ? last : line.boxesPerMinute.firstKey();
    QJsonArray counts;
    // Minutes without boxes are filled with 0, so the position gives the time: with a first minute
    // of 365, the third count belongs to 367.
    for (int minute = first; minute <= last; ++minute)
        counts.append(line.boxesPerMinute.value(minute));
    return {{QStringLiteral("firstMinute"), first}, {QStringLiteral("counts"), counts}};
}

QJsonObject station(const LineDay& line) {
    const StationRow& r = line.row;
    QJsonObject queues;
    for (const auto& [channel, depth] : r.queues) queues.insert(channel, depth);
    return {{QStringLiteral("name"), r.station},
            {QStringLiteral("process"), r.process},
            {QStringLiteral("state"), r.state},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("version"), r.version},
            {QStringLiteral("databaseAvailable"), r.databaseAvailable},
            {QStringLiteral("queues"), queues},
            {QStringLiteral("lastBox"), dateTime(r.lastBox)},
            {QStringLiteral("written"), dateTime(r.written)}};
}

QJsonObject lineJson(const LineDay& line, const PlantSnapshot& s) {
    QJsonObject failures;
    for (auto it = line.failuresByCode.begin(); it != line.failuresByCode.end(); ++it)
        failures.insert(it.key(), it.value());
    // The status depends on hasStation and is empty text without it, while the station object
    // below depends on hasRow.
    QJsonObject o{{QStringLiteral("id"), line.id},
                  {QStringLiteral("description"), line.description},
                  {QStringLiteral("supplier"), line.supplier},
                  {QStringLiteral("state"), line.state()},
                  {QStringLiteral("status"), line.hasStation ? line.row.status : QString()},
                  {QStringLiteral("lastBox"), dateTime(line.lastLogged)},
                  {QStringLiteral("registered"), line.registered},
                  {QStringLiteral("failed"), line.failed},
                  {QStringLiteral("boxesPerMinute"), line.recentRate(s.now)},
                  {QStringLiteral("perMinute"), perMinute(line, s.now)},
                  {QStringLiteral("failuresByCode"), failures},
                  {QStringLiteral("lots"), lots(line, s)},
                  {QStringLiteral("products"), products(line)}};
    // Without a row the key is left out, not set to null, so a reader must test for its presence.
    if (line.hasRow) o.insert(QStringLiteral("station"), station(line));
    return o;
}

}  // namespace

// The time sent is the snapshot's own now, the same moment that ends each line's per-minute
// counts.
QByteArray linesJson(const PlantSnapshot& s) {
    QJsonArray lines;
    for (const LineDay& line : s.lines) lines.append(lineJson(line, s));
    return QJsonDocument(QJsonObject{{QStringLiteral("time"), dateTime(s.now)},
                                     {QStringLiteral("lines"), lines}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace orvex::monitor
