#pragma once
// The rows of a query shown in a grid. The model keeps its own copy of the rows: changes made
// through it (a selection flag ticked in the grid) stay in memory and never reach the database.

#include "database/Params.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <optional>
#include <vector>

namespace orvex {

class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
    };

    explicit TQueryModel(QObject* owner = nullptr);

    // New rows; the columns stay when they were set, otherwise every field is a column.
    void setResult(const ResultSet& result);
    void clear() { setResult(ResultSet()); }
    // Shows these fields, in this order, under these captions.
    void setColumns(std::vector<Column> columns);
    // Every field is a column again, under its own name.
    void showAllFields();
    const ResultSet& result() const { return result_; }

    QStringList fieldNames() const { return result_.columns; }
    int fieldIndex(const QString& field) const { return result_.columnIndex(field); }
    QString fieldOfColumn(int column) const;
    Value value(int row, int field) const;
    Value value(int row, const QString& field) const { return value(row, fieldIndex(field)); }
    // Changes a value in memory only.
    void setValue(int row, int field, const Value& value);

    // The field shown as a check box (1 ticked, 0 not) that the user may tick.
    void setCheckField(const QString& field) { checkField_ = field; }
    // Text colour of a row; an invalid colour leaves the grid's own.
    void setRowColour(std::function<QColor(int row)> colour) { rowColour_ = std::move(colour); }

    // A value as the grid shows it: the data layer's text form.
    static QString displayText(const Value& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int fieldIndexOfColumn(int column) const;
    bool isCheckColumn(int column) const;

    ResultSet result_;
    std::optional<std::vector<Column>> columns_;
    QString checkField_;
    std::function<QColor(int)> rowColour_;
};

}  // namespace orvex
