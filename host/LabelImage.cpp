/*
 * Draws labels to PNG files, either from a ZPL file or from the labels of a lot entry in a station
 * database. The drawing step gathers the pictures with lists of what was skipped and what went
 * wrong; the writing step saves them, prints the file names on standard output and the remarks on
 * standard error. Bad input is thrown as its own exception type from any depth and ends as kUsage,
 * while other exceptions end as kFailure.
 */
#include "host/LabelImage.h"

#include "database/Database.h"
#include "database/postgres/PostgresBackend.h"
#include "host/Host.h"
#include "labels/EtiquetaLoteEntrada.h"
#include "labels/U_EtiquetaZPL.h"
#include "preview/LabelPicture.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace orvex::host {

namespace {

// Input the user can put right: the message, exit status 2.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being [[noreturn]], it lets callers such as lotEntryLabels() end a catch block without returning
// a value. The text travels as UTF-8 and is read back as such in labelImage().
[[noreturn]] void badInput(const QString& message) {
    throw BadInput(message.toStdString());
}

QByteArray readZplFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        badInput(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
    return f.readAll();
}

QList<QByteArray> lotEntryLabels(const LabelImageOptions& o) {
    std::unique_ptr<Connection> connection;
    try {
        connection = openStationDatabase(o.database);
    } catch (const std::invalid_argument& e) {
        badInput(QString::fromUtf8(e.what()));
    }
    // etiquetasDoLoteEntrada() is given only the entry's number, so the connection has to reach it
    // through this alias. Declared after the connection, the alias is destroyed before it.
    Database alias(QStringLiteral("Data_Base"));
    alias.attach(connection.get());
    try {
        return etiquetasDoLoteEntrada(static_cast<double>(o.lotEntry));
    } catch (const LabelPrintError& e) {
        badInput(e.message());
    }
}

// OUT for the first label, OUT-2.png (before the suffix) for the second, ...
QString pictureFile(const QString& out, int index) {
    // For "box.png", index 0 gives "box.png" and index 1 gives "box-2.png". Only the last suffix
    // is split off, so "a.b.png" becomes "a.b-2.png"; a name without a suffix just gets "-2" at
    // its end.
    if (index == 0) return out;
    const QFileInfo info(out);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = out.left(out.size() - suffix.size());
    return QStringLiteral("%1-%2%3").arg(base).arg(index + 1).arg(suffix);
}

void writePictures(const preview::ZplPicture& picture, const QString& out) {
    if (picture.labels.empty()) badInput(QStringLiteral("no label to draw (^XA ... ^XZ)"));
    for (std::size_t i = 0; i < picture.labels.size(); ++i) {
        const QString file = pictureFile(out, static_cast<int>(i));
        // The format is named, so the picture is a PNG whatever suffix the user chose. If a later
        // label fails, the files already written stay.
        if (!picture.labels[i].save(file, "PNG"))
            badInput(QStringLiteral("cannot write %1").arg(file));
        std::printf("%s\n", file.toLocal8Bit().constData());
    }
    // Skipped commands and problems are only reported; the pictures are written and the exit
    // status stays kOk.
    if (!picture.skipped.isEmpty())
        printError(QStringLiteral("not drawn: %1").arg(picture.skipped.join(QStringLiteral(" "))));
    for (const QString& problem : picture.problems) printError(problem);
}

preview::ZplPicture drawnLabels(const LabelImageOptions& o) {
    // The ZPL file wins when both sources are given.
    if (!o.zplFile.isEmpty()) return preview::renderZpl(readZplFile(o.zplFile), o.dotsPerMm);
    preview::ZplPicture all;
    for (const QByteArray& label : lotEntryLabels(o)) {
        preview::ZplPicture one = preview::pictureOfLabel(label, o.dotsPerMm);
        for (QImage& image : one.labels) all.labels.push_back(std::move(image));
        // A name skipped on several labels is listed once, in order of first appearance, while
        // problems are all kept, repeats included.
        for (const QString& name : one.skipped)
            if (!all.skipped.contains(name)) all.skipped << name;
        all.problems << one.problems;
    }
    return all;
}

}  // namespace

int labelImage(const LabelImageOptions& o) {
    try {
        writePictures(drawnLabels(o), o.out);
    } catch (const BadInput& e) {
        printError(QString::fromUtf8(e.what()));
        return kUsage;
    } catch (const std::exception& e) {
        const QString shown = Connection::isServerUri(o.database)
                                  ? PostgresBackend::redacted(o.database)
                                  : o.database;
        printError(QStringLiteral("%1: %2").arg(shown, QString::fromUtf8(e.what())));
        return kFailure;
    }
    return kOk;
}

}  // namespace orvex::host
