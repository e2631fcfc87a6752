// The metrics in Prometheus's text exposition format, one family after another, each with its
// HELP and TYPE lines.

#include "monitor/PlantAnswers.h"

namespace orvex::monitor {

namespace {

// Backslashes are doubled first; done later, the ones added before a quote or a line feed would be
// doubled too. `a"b` comes out as `a\"b` and a line feed as the two characters `\n`, so a value
// can't end its quotes or its line early.
QString escapedLabel(const QString& value) {
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return v.replace(u'\n', QStringLiteral("\\n"));
}

// Fifteen significant digits keep a Unix time such as 1700000000 whole, where the default six
// would print 1.7e+09. Bucket bounds still come out short, as 0.05, 1 or 2.5.
QString number(double v) {
    return QString::number(v, 'g', 15);
}

// Collects the text in call order. family() must come right before the samples of its name, as
// nothing here ties the two together.
class Exposition {
public:
    void family(const char* name, const char* type, const char* help) {
        text_ += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                     .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
    }
    // One sample; `labels` are name and value pairs.
    void sample(const QString& name, const QList<QPair<const char*, QString>>& labels, double v) {
        QStringList parts;
        for (const auto& [label, value] : labels)
            parts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(label), escapedLabel(value));
        text_ += name + u'{' + parts.join(u',') + QStringLiteral("} ") + number(v) + u'\n';
    }
    QByteArray bytes() const { return text_.toUtf8(); }

private:
    QString text_;
};

QString lineLabel(const LineDay& line) {
    return QString::number(line.id);
}

// The registered sample is written even at 0, a failure code only once it has occurred. The counts
// cover the database's current day, so they drop when the day changes, which Prometheus takes as a
// counter reset.
void boxes(Exposition& e, const PlantSnapshot& s) {
    e.family("orvex_boxes_total", "counter",
             "Boxes of the day in the production log, registered or failed (by error code).");
    for (const LineDay& l : s.lines) {
        e.sample(QStringLiteral("orvex_boxes_total"),
                 {{"line", lineLabel(l)}, {"outcome", QStringLiteral("registered")}}, l.registered);
        for (auto it = l.failuresByCode.begin(); it != l.failuresByCode.end(); ++it)
            e.sample(
                QStringLiteral("orvex_boxes_total"),
                {{"line", lineLabel(l)}, {"outcome", QStringLiteral("failed")}, {"code", it.key()}},
                it.value());
    }
}

// Each family gets its own pass over the lines, because the format wants the samples of a family
// in one group; merging the loops would interleave them.
void stations(Exposition& e, const PlantSnapshot& s) {
    e.family("orvex_station_up", "gauge",
             "1 while the line's station has written its state row within the last 15 s.");
    for (const LineDay& l : s.lines)
        e.sample(QStringLiteral("orvex_station_up"), {{"line", lineLabel(l)}}, l.hasStation);
    e.family("orvex_queue_depth", "gauge", "Boxes waiting in a channel's queue of the station.");
    // Only a fresh row gives depths, so a stopped station's series ends instead of repeating its
    // last queue.
    for (const LineDay& l : s.lines)
        if (l.hasStation)
            for (const auto& [channel, depth] : l.row.queues)
                e.sample(QStringLiteral("orvex_queue_depth"),
                         {{"line", lineLabel(l)}, {"channel", channel}}, depth);
    e.family("orvex_database_available", "gauge",
             "1 while the line's station reaches its database (0 when its row is not fresh).");
    // A line with no row gives no sample; a stale row gives 0 whatever it last said.
    for (const LineDay& l : s.lines)
        if (l.hasRow)
            e.sample(QStringLiteral("orvex_database_available"), {{"line", lineLabel(l)}},
                     l.hasStation && l.row.databaseAvailable);
    e.family("orvex_last_box_timestamp_seconds", "gauge",
             "When the line's station last finished a box (Unix time).");
    for (const LineDay& l : s.lines)
        if (l.hasRow && l.row.lastBox.isValid())
            e.sample(QStringLiteral("orvex_last_box_timestamp_seconds"), {{"line", lineLabel(l)}},
                     static_cast<double>(l.row.lastBox.toSecsSinceEpoch()));
}

// The buckets are passed on without summing because the station row already holds them
// cumulatively. A stale row is still written out, so the histogram outlasts a stopped station.
void boxSeconds(Exposition& e, const PlantSnapshot& s) {
    e.family("orvex_box_seconds", "histogram",
             "Processing time of the boxes the line's station took since it started.");
    for (const LineDay& l : s.lines) {
        if (!l.hasRow) continue;
        for (int i = 0; i < kBucketCount; ++i)
            e.sample(QStringLiteral("orvex_box_seconds_bucket"),
                     {{"line", lineLabel(l)}, {"le", number(kBucketBounds[i])}},
                     static_cast<double>(l.row.buckets[static_cast<std::size_t>(i)]));
        // The +Inf bucket must equal the count sample, so both take `boxes`. A box slower than 10
        // s is in no other bucket.
        e.sample(QStringLiteral("orvex_box_seconds_bucket"),
                 {{"line", lineLabel(l)}, {"le", QStringLiteral("+Inf")}},
                 static_cast<double>(l.row.boxes));
        e.sample(QStringLiteral("orvex_box_seconds_sum"), {{"line", lineLabel(l)}}, l.row.seconds);
        e.sample(QStringLiteral("orvex_box_seconds_count"), {{"line", lineLabel(l)}},
                 static_cast<double>(l.row.boxes));
    }
}

}  // namespace

QByteArray metricsText(const PlantSnapshot& s) {
    Exposition e;
    boxes(e, s);
    stations(e, s);
    boxSeconds(e, s);
    return e.bytes();
}

}  // namespace orvex::monitor
