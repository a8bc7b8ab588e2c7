#include "features/moments/providers/photo_library_folders.h"

#include "core/services/storage/preferences.h"

#include <QDir>
#include <QFileInfo>

namespace lirune::photo_library_folders {

QStringList added() {
    return Preferences::instance().getStringList(QString::fromLatin1(kPreferenceKey)).value_or(QStringList());
}

bool add(const QString &folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) return false;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    QStringList folders = added();
    if (folders.contains(path)) return false;
    folders.append(path);
    Preferences::instance().setStringList(QString::fromLatin1(kPreferenceKey), folders);
    return true;
}

} // namespace lirune::photo_library_folders
