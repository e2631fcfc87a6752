/*
 * Finds parameters and result columns by name with a linear, case-insensitive scan in which the
 * first match wins.
 */
#include "database/Params.h"

namespace orvex {

Value& Params::operator[](const QString& name) {
    for (auto& [n, v] : items_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    // Growing the vector may move its items, so a reference returned earlier must not be used
    // after a new name is added.
    items_.emplace_back(name, Value());
    return items_.back().second;
}

const Value* Params::find(const QString& name) const {
    for (const auto& [n, v] : items_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

QStringList Params::names() const {
    QStringList out;
    for (const auto& item : items_) out.append(item.first);
    return out;
}

int ResultSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace orvex
