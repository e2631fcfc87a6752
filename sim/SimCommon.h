#pragma once
// Shared parts of the scale and bar-code reader simulators: escapes in command-line texts,
// standard input read line by line on the event loop, the first output line that tells where the
// simulator can be reached, and the scale's data strings with their stdin commands.

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace sim {

// "\r", "\n", "\t", "\\" and "\xHH" become the characters they name; the rest is Latin-1.
inline QByteArray unescape(const QString& text) {
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += static_cast<char>(code);
                i += 2;
            } else {
                out += "\\x";
            }
        } else
            out += c;
    }
    return out;
}

// Where the simulator can be reached, as the first line of standard output.
inline void announce(const QString& where) {
    std::printf("%s\n", where.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The --host and --port options of a simulator that listens.
inline void addListenOptions(QCommandLineParser& cl) {
    cl.addOption({"host", "Address to listen on.", "address", "127.0.0.1"});
    cl.addOption({"port", "TCP port to listen on (0: any free port).", "port", "0"});
}

// Listens where the options say and prints the port as the first output line; false (after
// saying why) when it cannot.
inline bool listenAndAnnounce(QTcpServer& server, const QCommandLineParser& cl) {
    if (!server.listen(QHostAddress(cl.value("host")),
                       static_cast<quint16>(cl.value("port").toUInt()))) {
        std::fprintf(stderr, "cannot listen: %s\n", server.errorString().toLocal8Bit().constData());
        return false;
    }
    announce(QString::number(server.serverPort()));
    return true;
}

// Calls back with each line of standard input, read without blocking the event loop. Input
// longer than any sensible command without a line break is dropped.
class StdinLines : public QObject {
public:
    explicit StdinLines(std::function<void(const QString&)> onLine)
        : onLine_(std::move(onLine)), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
    }

private:
    void readSome() {
        char chunk[1024];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);  // end of input: keep running on what was said
            return;
        }
        pending_.append(chunk, n);
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            onLine_(line);
        }
        if (pending_.size() > maxLine) pending_.clear();
    }

    static constexpr qsizetype maxLine = 4096;
    std::function<void(const QString&)> onLine_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

// What a simulated scale shows and how it writes it.
struct Scale {
    double weightKg = 0;
    bool stable = true;
    int decimals = 3;
    int width = 6;
    QByteArray stableChar = "E";
    QByteArray unstableChar = "I";
    QByteArray layout = "{S}{W}";  // {S} stability character, {W} weight field
};

inline void addScaleOptions(QCommandLineParser& cl) {
    cl.addOption({"weight", "Initial weight in kg.", "kg", "0"});
    cl.addOption({"unstable", "Start with an unstable weight."});
    cl.addOption({"decimals", "Implied decimal places of the weight field.", "n", "3"});
    cl.addOption({"width", "Characters of the weight field (zero-padded).", "n", "6"});
    cl.addOption({"stable-char", "Character of a stable weight.", "c", "E"});
    cl.addOption({"unstable-char", "Character of an unstable weight.", "c", "I"});
    cl.addOption({"layout",
                  "Layout of a string: {S} stability character, {W} weight field, escapes "
                  "\\r \\n \\xHH.",
                  "text", "{S}{W}"});
    cl.addOption({"stx", "Begin each string with STX (code 2)."});
    cl.addOption({"etx", "End each string with ETX (code 3)."});
    cl.addOption({"crlf", "End each string with CR LF."});
    cl.addOption({"interval", "Milliseconds between strings.", "ms", "50"});
}

inline Scale scaleFrom(const QCommandLineParser& cl) {
    Scale s;
    s.weightKg = cl.value("weight").toDouble();
    s.stable = !cl.isSet("unstable");
    s.decimals = cl.value("decimals").toInt();
    s.width = cl.value("width").toInt();
    s.stableChar = unescape(cl.value("stable-char"));
    s.unstableChar = unescape(cl.value("unstable-char"));
    s.layout = unescape(cl.value("layout"));
    if (cl.isSet("stx")) s.layout.prepend('\x02');
    if (cl.isSet("etx")) s.layout.append('\x03');
    if (cl.isSet("crlf")) s.layout.append("\r\n");
    return s;
}

// The weight as an integer count of the smallest unit, right-aligned with zeros.
inline QByteArray weightField(const Scale& s) {
    const auto count = std::llround(s.weightKg * std::pow(10.0, s.decimals));
    const QByteArray digits = QByteArray::number(std::llabs(count));
    const QByteArray sign = count < 0 ? "-" : "";
    return sign + digits.rightJustified(qMax<qsizetype>(0, s.width - sign.size()), '0');
}

inline QByteArray scaleString(const Scale& s) {
    QByteArray text = s.layout;
    text.replace("{S}", s.stable ? s.stableChar : s.unstableChar);
    text.replace("{W}", weightField(s));
    return text;
}

// Commands of a scale on standard input, word by word: a number sets the weight in kg, "s" or
// "stable" and "u" or "unstable" set the stability, "q" or "quit" ends the simulator.
// Returns false for "quit".
inline bool applyScaleCommand(Scale& s, const QString& line) {
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const double kg = word.toDouble(&isNumber);
        if (isNumber)
            s.weightKg = kg;
        else if (word == u"s" || word == u"stable")
            s.stable = true;
        else if (word == u"u" || word == u"unstable")
            s.stable = false;
        else if (word == u"q" || word == u"quit")
            return false;
        else
            std::fprintf(stderr, "unknown command: %s\n", word.toLocal8Bit().constData());
    }
    return true;
}

// Runs a simulated scale: its string goes to `send` every interval, and standard input changes
// it until "quit" ends the application.
class ScaleDriver {
public:
    ScaleDriver(const QCommandLineParser& cl, std::function<void(const QByteArray&)> send)
        : scale_(scaleFrom(cl)), send_(std::move(send)), input_([this](const QString& line) {
              if (!applyScaleCommand(scale_, line)) QCoreApplication::quit();
          }) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { send_(scaleString(scale_)); });
        timer_.start(cl.value("interval").toInt());
    }

private:
    Scale scale_;
    std::function<void(const QByteArray&)> send_;
    StdinLines input_;
    QTimer timer_;
};

}  // namespace sim
