/*
 * Serves a stored query result to a grid, with an optional column list between the grid's columns
 * and the result's fields. Without that list a column number is a field number; with it, each
 * column finds its field by name. value() and setValue() take field numbers, while data() and
 * setData() take grid indexes and translate them first. Replacing rows or columns resets the
 * model, so attached views drop their selection and indexes.
 */
#include "dialogs/QueryModel.h"

namespace orvex {

TQueryModel::TQueryModel(QObject* owner) : QAbstractTableModel(owner) {}

void TQueryModel::setResult(const ResultSet& result) {
    beginResetModel();
    result_ = result;
    endResetModel();
}

// An empty list is not the same as no list: it shows no columns, whereas showAllFields() removes
// the list.
void TQueryModel::setColumns(std::vector<Column> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void TQueryModel::showAllFields() {
    beginResetModel();
    columns_.reset();
    endResetModel();
}

QString TQueryModel::fieldOfColumn(int column) const {
    // A column outside the list throws here, while without a list it gives an empty name.
    if (columns_) return columns_->at(static_cast<std::size_t>(column)).field;
    return result_.columns.value(column);
}

// Looked up by name on each call, so set columns still fit after setResult() brings the fields in
// another order.
int TQueryModel::fieldIndexOfColumn(int column) const {
    return columns_ ? fieldIndex(fieldOfColumn(column)) : column;
}

bool TQueryModel::isCheckColumn(int column) const {
    // Without the empty test, a column with an empty name would match when no check field is set.
    return !checkField_.isEmpty() &&
           fieldOfColumn(column).compare(checkField_, Qt::CaseInsensitive) == 0;
}

Value TQueryModel::value(int row, int field) const {
    // The field is checked against the column names, not the row's length, so each row must hold a
    // value for each of them.
    if (row < 0 || row >= rowCount() || field < 0 || field >= result_.columns.size())
        return Value::null();
    return result_.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)];
}

void TQueryModel::setValue(int row, int field, const Value& value) {
    if (row < 0 || row >= rowCount() || field < 0 || field >= result_.columns.size()) return;
    result_.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)] = value;
    // Reports the whole row, because field is not a column number and the row's colour may depend
    // on the changed value.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QString TQueryModel::displayText(const Value& value) {
    return value.asText();
}

int TQueryModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children; rows exist only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(result_.rows.size());
}

int TQueryModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return columns_ ? static_cast<int>(columns_->size()) : static_cast<int>(result_.columns.size());
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Value cell = value(index.row(), fieldIndexOfColumn(index.column()));
    const bool check = isCheckColumn(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // A check column shows its box without the number behind it.
            return check ? QVariant() : QVariant(displayText(cell));
        case Qt::CheckStateRole:
            if (!check) return {};
            // Any number other than 1 shows as unticked.
            return cell.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole: {
            // Runs each time a view asks for a cell's colour, so the callback should be quick.
            const QColor colour = rowColour_ ? rowColour_(index.row()) : QColor();
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return cell.isNumber() ? int(Qt::AlignRight | Qt::AlignVCenter)
                                   : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Ticking a box is the only edit accepted; setValue() stores 1 or 0 and notifies the views.
bool TQueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || !isCheckColumn(index.column()))
        return false;
    const bool ticked = value.toInt() == Qt::Checked;
    setValue(index.row(), fieldIndexOfColumn(index.column()), Value(ticked ? 1 : 0));
    return true;
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    if (columns_) return columns_->at(static_cast<std::size_t>(section)).caption;
    return result_.columns.value(section);
}

Qt::ItemFlags TQueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Not made editable, so the box can be ticked without opening a text editor.
    if (index.isValid() && isCheckColumn(index.column())) f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace orvex
