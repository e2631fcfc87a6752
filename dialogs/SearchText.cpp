/*
 * Holds a query as a list of lines and swaps the parts behind two markers; build() must run first,
 * as the replace methods do nothing without the markers.
 */
#include "dialogs/SearchText.h"

namespace orvex {

void TSearchText::build(const QString& head, const QString& callerSql, const QString& tail) {
    lines_ = QStringList{head, callerSql, tail, whereMarker(), orderMarker()};
}

void TSearchText::replaceWhere(const QStringList& conditionLines) {
    const qsizetype where = lines_.lastIndexOf(whereMarker());
    const qsizetype order = lines_.lastIndexOf(orderMarker());
    if (where < 0 || order < where) return;
    // Removes the marker together with the old conditions, then puts it back ahead of the new
    // ones.
    lines_.remove(where, order - where);
    lines_.insert(where, whereMarker());
    for (qsizetype i = 0; i < conditionLines.size(); ++i)
        lines_.insert(where + 1 + i, conditionLines[i]);
}

void TSearchText::replaceOrder(const QString& orderLine) {
    const qsizetype order = lines_.lastIndexOf(orderMarker());
    if (order < 0) return;
    lines_.resize(order);
    lines_.append(orderMarker());
    lines_.append(orderLine);
}

// For example, a"b becomes "a""b".
QString quotedIdentifier(const QString& name) {
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

}  // namespace orvex
