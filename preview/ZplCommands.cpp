/*
 * Cuts ZPL text into commands in one pass and reads typed values from their parameters.
 * parseZplCommands takes a prefix, lets commandName consume the name, then collects the parameters
 * up to the next prefix; the index moves forward on every turn, so malformed input still ends the
 * loop. Params hands back the caller's default where a value is absent or is not a number.
 */
#include "preview/ZplCommands.h"

#include <QtCore/QtGlobal>

#include <cctype>

namespace orvex::preview {

namespace {

bool isPrefix(char c) {
    return c == '^' || c == '~';
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The command's name at `i` (just after its prefix); `i` moves past it.
QByteArray commandName(const QByteArray& zpl, qsizetype& i) {
    // "^A0N,30" gives the name "A" and the parameters "0N,30".
    if (i < zpl.size() && upper(zpl[i]) == 'A') {
        ++i;
        return QByteArrayLiteral("A");
    }
    // mid stops at the end of the text, so a cut-off name is just shorter and `i` stays in range.
    QByteArray name = zpl.mid(i, 2).toUpper();
    i += name.size();
    return name;
}

}  // namespace

std::vector<ZplCommand> parseZplCommands(const QByteArray& zpl) {
    std::vector<ZplCommand> commands;
    qsizetype i = 0;
    while (i < zpl.size() && !isPrefix(zpl[i])) ++i;
    while (i < zpl.size()) {
        ZplCommand c;
        c.prefix = zpl[i++];
        c.name = commandName(zpl, i);
        const bool fieldData = c.prefix == '^' && (c.name == "FD" || c.name == "FV");
        qsizetype end = i;
        while (end < zpl.size() && zpl[end] != '^' && (fieldData || zpl[end] != '~')) ++end;
        c.params = zpl.mid(i, end - i);
        c.params.replace('\r', QByteArray()).replace('\n', QByteArray());
        commands.push_back(std::move(c));
        i = end;
    }
    return commands;
}

int Params::number(int index, int fallback) const {
    bool ok = false;
    const int n = item(index).toInt(&ok);
    return ok ? n : fallback;
}

double Params::decimal(int index, double fallback) const {
    bool ok = false;
    const double n = item(index).toDouble(&ok);
    return ok ? n : fallback;
}

char Params::letter(int index, char fallback) const {
    const QByteArray text = item(index);
    return text.isEmpty() ? fallback : upper(text[0]);
}

bool Params::yes(int index, bool fallback) const {
    // A letter other than Y counts as no; the fallback decides when the parameter is empty.
    const char c = letter(index, fallback ? 'Y' : 'N');
    return c == 'Y';
}

}  // namespace orvex::preview
