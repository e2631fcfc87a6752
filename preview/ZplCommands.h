#pragma once
// ZPL text cut into commands, and a command's comma-separated parameters.

#include <QByteArray>
#include <QList>

#include <vector>

namespace orvex::preview {

struct ZplCommand {
    char prefix = '^';  // '^' format command, '~' control command
    QByteArray name;    // upper case: "FO", "BC"; "A" for ^A, whose font follows directly
    QByteArray params;  // up to the next command, line breaks removed
};

// The commands in order. Field data (^FD, ^FV) runs to the next '^'; text before the first
// command is ignored.
std::vector<ZplCommand> parseZplCommands(const QByteArray& zpl);

// A command's parameters; an empty or missing one takes the default given.
class Params {
public:
    explicit Params(const QByteArray& params) : items_(params.split(',')) {}
    int number(int index, int fallback) const;
    double decimal(int index, double fallback) const;
    char letter(int index, char fallback) const;  // upper case
    bool yes(int index, bool fallback) const;     // Y or N

private:
    QByteArray item(int index) const { return items_.value(index).trimmed(); }
    QList<QByteArray> items_;
};

}  // namespace orvex::preview
