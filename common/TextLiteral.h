#pragma once
// The short form of a name or text written in the code (column and parameter names, messages):
// p[s("id_lote_entrada")]. Source files are UTF-8, so accented texts come out right too.

#include <QString>

namespace orvex {

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace orvex
