#pragma once
// The query text of a search window, kept as lines: the wrapper around the caller's query, a
// WHERE marker and an ORDER BY marker, each followed by the lines the window puts there. The
// markers are comments, so the text stays valid whatever follows them; the caller's query itself
// is never parsed.

#include <QString>
#include <QStringList>

namespace orvex {

class TSearchText {
public:
    static QString whereMarker() { return QStringLiteral("/* Clausula WHERE */"); }
    static QString orderMarker() { return QStringLiteral("/* Clausula ORDER BY */"); }

    // The wrapper's first line, the caller's query, the wrapper's last line and the two markers.
    void build(const QString& head, const QString& callerSql, const QString& tail);
    // Replaces the lines between the last WHERE marker and the last ORDER BY marker.
    void replaceWhere(const QStringList& conditionLines);
    // Replaces everything after the last ORDER BY marker.
    void replaceOrder(const QString& orderLine);

    const QStringList& lines() const { return lines_; }
    QString text() const { return lines_.join(u'\n'); }

private:
    QStringList lines_;
};

// A column name as a double-quoted identifier (inner quotes doubled).
QString quotedIdentifier(const QString& name);

}  // namespace orvex
