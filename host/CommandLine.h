#pragma once
// The host program's command line.

#include "channels/AcessoEsteira.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvex::host {

struct InitDbOptions {
    QString file;
    bool demo = false;
    bool force = false;  // replace an existing file
    QString user;        // the demo's session user
    bool userGiven = false;
    QString printer;  // the demo station's label printer port, instead of a file
};

struct RunOptions {
    QString file;
    QString user;
    bool userGiven = false;  // --user was on the command line
    int company = 1;
    int language = 1;
    bool modeless = false;
    bool headless = false;
    QString line;
    QString date;
    bool start = false;
    // How long a statement waits for another program's lock on the database (milliseconds);
    // the data layer's default when not given.
    std::optional<int> busyTimeoutMs;
    int restartIntervalSeconds = 0;  // 0: the window's own restart interval
    // The conveyor server's address (every address when empty) and the conveyors allowed to
    // connect (any when empty).
    TAcessoEsteira conveyorAccess;
};

// Gives a plant server's login what a line computer's station needs, and the lines it runs.
struct GrantStationOptions {
    QString uri;
    QString role;
    QStringList lines;
};

// Draws a label to a picture: a ZPL file, or the label a lot entry's box was given.
struct LabelImageOptions {
    QString zplFile;
    QString database;  // file or URI, with lotEntry
    qint64 lotEntry = 0;
    QString out;
    int dotsPerMm = 8;
};

struct CommandLine {
    std::optional<InitDbOptions> initDb;
    std::optional<LabelImageOptions> labelImage;
    std::optional<GrantStationOptions> grantStation;
    std::optional<RunOptions> run;
    bool help = false;
};

// Reads the arguments (without the program name); throws std::invalid_argument with a one-line
// message on a bad command line.
CommandLine parseCommandLine(const QStringList& args);

QString usage();

// The session user when none is given: the login name in upper case.
QString defaultUser();

}  // namespace orvex::host
