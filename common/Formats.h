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

}  // namespace orvex::formats
