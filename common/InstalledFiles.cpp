/*
 * Finds run-time files relative to the running binary, whatever the current directory is.
 */
#include "common/InstalledFiles.h"

#include <QDir>
#include <QFileInfo>

namespace orvex {

QString executableFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

QString findBesideExecutable(const QString& name) {
    const QDir folder(executableFolder());
    for (const QString& candidate :
         {folder.filePath(name), folder.filePath(QStringLiteral("../lib/orvex/") + name)}) {
        // cleanPath folds the parent step: /usr/bin/../lib/orvex/x is returned as
        // /usr/lib/orvex/x.
        if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
    }
    return {};
}

}  // namespace orvex
