/*
 * Turns the host program's arguments into the options of one command. parseCommandLine takes the
 * first argument as the command and hands the rest to that command's parser, which walks the list
 * with an index that the value readers move forward. Each parser checks single values as it meets
 * them and combinations after its loop, since options may come in any order. Errors leave as
 * std::invalid_argument through bad, so the caller never receives half-read options.
 */
#include "host/CommandLine.h"

#include <QDate>

#include <stdexcept>

namespace orvex::host {

namespace {

// Being noreturn, it lets callers use it as the end of a branch: addressesOf has no return after
// its catch, and the checks below need no else.
[[noreturn]] void bad(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}

// Takes the value that follows an option.
QString valueOf(const QStringList& args, int& i) {
    // A following argument that starts with two dashes counts as the next option, so "--user
    // --demo" is a missing value. A single dash passes, so "-5" reaches numberOf and the ranges
    // are left to the callers.
    if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))
        bad(QStringLiteral("option %1 needs a value").arg(args[i]));
    // Leaves the index on the value, so the caller's loop steps past it: with the option at 2,
    // args[3] is returned, i stays at 3 and the loop goes on at 4.
    return args[++i];
}

int numberOf(const QStringList& args, int& i) {
    // Copied before valueOf moves the index; afterwards args[i] is the value, and the message has
    // to name the option.
    const QString option = args[i];
    bool ok = false;
    const int n = valueOf(args, i).toInt(&ok);
    if (!ok) bad(QStringLiteral("option %1 needs a whole number").arg(option));
    return n;
}

InitDbOptions parseInitDb(const QStringList& args) {
    InitDbOptions o;
    o.user = defaultUser();
    for (int i = 0; i < args.size(); ++i) {
        // The reference stays on the option's own element even after valueOf has moved the index.
        const QString& a = args[i];
        if (a == u"--demo")
            o.demo = true;
        else if (a == u"--force")
            o.force = true;
        else if (a == u"--user") {
            o.user = valueOf(args, i).toUpper();
            o.userGiven = true;
        } else if (a == u"--printer")
            o.printer = valueOf(args, i);
        else if (a.startsWith(QLatin1String("--")))
            bad(QStringLiteral("unknown option %1").arg(a));
        else if (o.file.isEmpty())
            o.file = a;
        else
            bad(QStringLiteral("unexpected argument %1").arg(a));
    }
    if (o.file.isEmpty()) bad(QStringLiteral("init-db needs a database file"));
    // Checked after the loop so that --printer may stand before --demo.
    if (!o.printer.isEmpty() && !o.demo) bad(QStringLiteral("--printer goes with --demo"));
    return o;
}

// Checks that the id reads as a 64-bit number but returns the text as typed. Whether such a line
// exists is a question for the database; for grant-station, assignLine asks it.
QString lineId(const QStringList& args, int& i) {
    const QString line = valueOf(args, i);
    bool ok = false;
    line.toLongLong(&ok);
    if (!ok) bad(QStringLiteral("option --line needs a line id"));
    return line;
}

// Each --line adds to the list, and none at all is accepted: the role then gets its rights without
// a line. The two plain arguments are told apart by position alone, the URI first and the role
// second.
GrantStationOptions parseGrantStation(const QStringList& args) {
    GrantStationOptions o;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--line")
            o.lines << lineId(args, i);
        else if (a.startsWith(QLatin1String("--")))
            bad(QStringLiteral("unknown option %1").arg(a));
        else
            positional << a;
    }
    if (positional.size() != 2) bad(QStringLiteral("grant-station needs a server URI and a role"));
    o.uri = positional[0];
    o.role = positional[1];
    return o;
}

// An option's value read as addresses; a value that is not one is a bad command line.
template <typename Read>
auto addressesOf(const QStringList& args, int& i, Read read) {
    const QString option = args[i];
    try {
        // The reader reports bad text with std::invalid_argument, which is caught to put the
        // option's name in front. Other exceptions pass through unchanged.
        return read(valueOf(args, i));
    } catch (const std::invalid_argument& e) {
        bad(QStringLiteral("option %1: %2").arg(option, QString::fromLocal8Bit(e.what())));
    }
}

// Accepts two forms that exclude each other: a ZPL file, or a database together with a lot entry
// id. The loop only collects the parts; the checks after it decide whether they make up one form.
LabelImageOptions parseLabelImage(const QStringList& args) {
    LabelImageOptions o;
    bool lotEntryGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--zpl")
            o.zplFile = valueOf(args, i);
        else if (a == u"--out")
            o.out = valueOf(args, i);
        else if (a == u"--lot-entry") {
            bool ok = false;
            o.lotEntry = valueOf(args, i).toLongLong(&ok);
            if (!ok || o.lotEntry <= 0)
                bad(QStringLiteral("option --lot-entry needs a lot entry id"));
            lotEntryGiven = true;
        } else if (a == u"--dpmm") {
            o.dotsPerMm = numberOf(args, i);
            if (!QList<int>{6, 8, 12, 24}.contains(o.dotsPerMm))
                bad(QStringLiteral("option --dpmm needs 6, 8, 12 or 24 dots per millimetre"));
        } else if (a.startsWith(QLatin1String("--")))
            bad(QStringLiteral("unknown option %1").arg(a));
        else if (o.database.isEmpty())
            o.database = a;
        else
            bad(QStringLiteral("unexpected argument %1").arg(a));
    }
    // Either half is enough to mean the database form, so a lone --lot-entry gets the message
    // about the missing partner below and not the general one.
    const bool fromDatabase = !o.database.isEmpty() || lotEntryGiven;
    // True when both forms or neither were given. With only --zpl the sides are false and true,
    // which passes; with --zpl and a database both are false, and with nothing both are true, so
    // these are refused.
    if (o.zplFile.isEmpty() == !fromDatabase)
        bad(QStringLiteral("label-image takes --zpl FILE or a database with --lot-entry ID"));
    if (fromDatabase && (o.database.isEmpty() || !lotEntryGiven))
        bad(QStringLiteral("label-image needs a database and --lot-entry ID together"));
    if (o.out.isEmpty()) bad(QStringLiteral("label-image needs --out FILE.png"));
    return o;
}

RunOptions parseRun(const QStringList& args) {
    RunOptions o;
    o.user = defaultUser();
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--user") {
            o.user = valueOf(args, i).toUpper();
            o.userGiven = true;
        } else if (a == u"--company")
            o.company = numberOf(args, i);
        else if (a == u"--language")
            o.language = numberOf(args, i);
        else if (a == u"--modeless")
            o.modeless = true;
        else if (a == u"--headless")
            o.headless = true;
        else if (a == u"--start")
            o.start = true;
        else if (a == u"--busy-timeout") {
            // Zero is a valid timeout. The optional stays empty when the option is absent, which
            // keeps "not given" apart from 0.
            o.busyTimeoutMs = numberOf(args, i);
            if (*o.busyTimeoutMs < 0)
                bad(QStringLiteral("option --busy-timeout needs milliseconds"));
        } else if (a == u"--line") {
            o.line = lineId(args, i);
        } else if (a == u"--date") {
            o.date = valueOf(args, i);
            // The parsed date is used only for the check, which also refuses days that do not
            // exist, such as 31/02/2024; the options keep the text.
            if (!QDate::fromString(o.date, QStringLiteral("dd/MM/yyyy")).isValid())
                bad(QStringLiteral("option --date needs a date dd/mm/yyyy"));
        } else if (a == u"--restart-interval") {
            o.restartIntervalSeconds = numberOf(args, i);
            // An explicit 0 is refused because 0 in the options means that no interval was given.
            // The upper limit, 86400 seconds, is one day.
            if (o.restartIntervalSeconds < 1 || o.restartIntervalSeconds > 86400)
                bad(QStringLiteral("option --restart-interval needs 1 to 86400 seconds"));
        } else if (a == u"--conveyor-listen") {
            o.conveyorAccess.escuta = addressesOf(args, i, leEnderecoDeEscuta);
        } else if (a == u"--conveyor-peers") {
            o.conveyorAccess.pares = addressesOf(args, i, leParesDaEsteira);
        } else if (a.startsWith(QLatin1String("--")))
            bad(QStringLiteral("unknown option %1").arg(a));
        else if (o.file.isEmpty())
            o.file = a;
        else
            bad(QStringLiteral("unexpected argument %1").arg(a));
    }
    if (o.file.isEmpty()) bad(QStringLiteral("run needs a database file"));
    // defaultUser never returns an empty name, so this catches a --user value that is empty or
    // only blanks.
    if (o.user.trimmed().isEmpty()) bad(QStringLiteral("the session user is empty"));
    return o;
}

}  // namespace

// Takes the USER environment variable: "maria" gives "MARIA", and an unset or blank variable gives
// OPERADOR.
QString defaultUser() {
    const QString login = qEnvironmentVariable("USER").trimmed();
    return login.isEmpty() ? QStringLiteral("OPERADOR") : login.toUpper();
}

// This text is written by hand, apart from the parsers: an option added to one of them has to be
// added here too.
QString usage() {
    return QStringLiteral(
        "usage: orvex-host init-db FILE|URI [--demo [--printer PORT]] [--force] [--user NAME]\n"
        "       orvex-host run FILE|URI [--user NAME] [--company N] [--language N] [--modeless]\n"
        "                           [--headless] [--line ID] [--date dd/mm/yyyy] [--start]\n"
        "                           [--busy-timeout MS] [--restart-interval SECONDS]\n"
        "                           [--conveyor-listen ADDR] [--conveyor-peers ADDR[/N][,...]]\n"
        "       orvex-host grant-station URI ROLE [--line ID]...\n"
        "       orvex-host label-image --zpl FILE --out FILE.png [--dpmm 6|8|12|24]\n"
        "       orvex-host label-image FILE|URI --lot-entry ID --out FILE.png [--dpmm N]");
}

// Fills exactly one of the command options or sets help, so the caller finds the command by
// looking for the member that is set. Arguments after a help word are ignored.
CommandLine parseCommandLine(const QStringList& args) {
    CommandLine c;
    if (args.isEmpty()) bad(QStringLiteral("no command given"));
    const QString command = args.front();
    const QStringList rest = args.mid(1);
    if (command == u"--help" || command == u"-h" || command == u"help")
        c.help = true;
    else if (command == u"init-db")
        c.initDb = parseInitDb(rest);
    else if (command == u"run")
        c.run = parseRun(rest);
    else if (command == u"label-image")
        c.labelImage = parseLabelImage(rest);
    else if (command == u"grant-station")
        c.grantStation = parseGrantStation(rest);
    else
        bad(QStringLiteral("unknown command %1").arg(command));
    return c;
}

}  // namespace orvex::host
