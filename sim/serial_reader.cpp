// Simulated serial bar-code reader: opens a pseudo-terminal, prints its slave path (the port a
// station opens) on the first line of standard output, and sends each line of standard input as
// one reading framed by the start and stop strings. The line "quit" ends it.
//
// Example: sim-serial_reader --start '\x02' --stop '\r\n'   then type a 25-character code.

#include "peripherals/PseudoTerminal.h"
#include "sim/SimCommon.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated serial bar-code reader on a pseudo-terminal");
    cl.addHelpOption();
    cl.addOption({"start", "Start string of a reading (escapes \\r \\n \\xHH).", "text", ""});
    cl.addOption({"stop", "Stop string of a reading (escapes \\r \\n \\xHH).", "text", "\\r\\n"});
    cl.process(app);

    const QByteArray start = sim::unescape(cl.value("start"));
    const QByteArray stop = sim::unescape(cl.value("stop"));
    orvex::PseudoTerminal terminal;
    sim::announce(terminal.slavePath());

    sim::StdinLines input([&](const QString& line) {
        if (line == u"quit") return app.quit();
        if (!line.isEmpty()) terminal.send(start + line.toLatin1() + stop);
    });
    return app.exec();
}
