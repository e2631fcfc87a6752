// Simulated serial scale: opens a pseudo-terminal, prints its slave path (the port a station
// opens) on the first line of standard output, and sends the scale's data string every few
// milliseconds in the layout the options give. Lines on standard input change the weight and
// its stability (see SimCommon.h), e.g. "12.345", "u", "20 s", "quit".
//
// Example: sim-serial_scale --weight 12.345 --crlf   sends "E012345\r\n" every 50 ms.

#include "peripherals/PseudoTerminal.h"
#include "sim/SimCommon.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated serial scale on a pseudo-terminal");
    cl.addHelpOption();
    sim::addScaleOptions(cl);
    cl.process(app);

    orvex::PseudoTerminal terminal;
    sim::announce(terminal.slavePath());
    const sim::ScaleDriver driver(cl, [&](const QByteArray& text) { terminal.send(text); });
    return app.exec();
}
