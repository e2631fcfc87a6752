#pragma once
// Small text routines of the device layer: the digit filter, the tolerant number reading of
// operator-typed texts, and the strict decimal reading the scale strings need.

#include "common/TextRules.h"

#include <QByteArray>
#include <QString>

namespace orvex {

// The characters "0" to "9" of the text, in their order; everything else is dropped.
QString ApenasDigitos(const QString& texto);

// A number typed with the process's separators: thousands marks are dropped when the decimal
// separator is ","; a text that does not read as a number gives the default.
double TextoParaReal(const QString& texto, double padrao);

namespace text {

// Reads a decimal number written with the process's decimal separator only: blanks at both
// ends, an optional sign, digits with at most one separator, an optional exponent. Anything
// else (an empty text, blanks between digits, a thousands mark) fails.
double readDecimal(const QString& text, bool* ok);

// 1-based substring with the forgiving bounds of the suite's texts: a position below 1 counts
// as 1, a run past the end is cut short, a position past the end gives an empty text.
QString copyText(const QString& text, int position, int count);

// Removes only the first occurrence of a character, when there is one.
void removeFirst(QString& text, QChar character);

// Removes every carriage return and line feed.
QString withoutLineBreaks(const QString& text);


}  // namespace text

}  // namespace orvex
