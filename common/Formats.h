#pragma once
// Process-wide formats: the short date format (set to "dd/mm/yyyy" when the library loads) and
// the decimal and thousands separators numbers are read and written with. They are settings of
// the process, not of the machine's C locale: the plants use "," and ".".

#include <QChar>
#include <QDateTime>
#include <QString>

namespace orvex::formats {

QString shortDateFormat();  // Qt form, e.g. "dd/MM/yyyy"
void setShortDateFormat(const QString& qtFormat);
QString formatDate(const QDate& date);
QString formatDateTime(const QDateTime& dt);  // short date + " hh:mm:ss"

QChar decimalSeparator();
QChar thousandSeparator();
void setSeparators(QChar decimal, QChar thousand);

// Delphi-style FormatFloat masks ("#,##0.00", ",0.000;-,0.000", "0.000") with the process's
// separators.
QString formatFloat(const QString& mask, double value);
// Reads a number written with the process's decimal separator (or '.'); ok tells success.
double parseFloat(const QString& text, bool* ok);

// The data layer's text form of a number: at most 15 significant digits, whole numbers without
// decimals, fractions with the process's decimal separator and no trailing zeros, never an
// exponent (1000.9999999999999 -> "1001", 12500.5 -> "12500,5", 1e-7 -> "0,0000001").
QString numberText(double value);

}  // namespace orvex::formats
