/*
 * Maps folder identifiers to the user's standard folders, brings folder paths to one form and
 * tests whether a folder can be written to.
 */
#include "core/Folders.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

QString GetSpecialFolder(std::int32_t csidl) {
    QStandardPaths::StandardLocation location;
    switch (csidl) {
        case CSIDL_PERSONAL:
            location = QStandardPaths::DocumentsLocation;
            break;
        case CSIDL_MYMUSIC:
            location = QStandardPaths::MusicLocation;
            break;
        case CSIDL_MYPICTURES:
            location = QStandardPaths::PicturesLocation;
            break;
        default:
            return QStringLiteral("/");
    }
    QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() ? QStringLiteral("/") : NormalizeFolderPath(folder);
}

QString GetDocumentsFolder() {
    return GetSpecialFolder(CSIDL_PERSONAL);
}

// Runs of slashes become one and the result ends in exactly one: "/a//b" gives "/a/b/". An empty
// path stays empty and does not turn into the root.
QString NormalizeFolderPath(const QString& path) {
    if (path.isEmpty()) return path;
    QString normal;
    normal.reserve(path.size() + 1);
    for (QChar c : path) {
        if (c == u'/' && normal.endsWith(u'/')) continue;
        normal += c;
    }
    if (!normal.endsWith(u'/')) normal += u'/';
    return normal;
}

// Finds out by creating and deleting a probe file. A missing folder also counts as read-only, as
// does one where the probe cannot be deleted again.
bool IsFolderReadOnly(const QString& folder) {
    QByteArray probe = QFile::encodeName(NormalizeFolderPath(folder) +
                                         QStringLiteral("E83D3930-76BF-48E7-BA34-F022032300BC.ve"));
    int descriptor =
        open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return true;
    close(descriptor);
    return unlink(probe.constData()) != 0;
}
