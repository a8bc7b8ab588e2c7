/*
 * Chooses where tests leave their files, creating the folder when a path is asked for, and saves
 * pictures of widgets there.
 */
#include "test_artifacts.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace lirune::test {

QString artifactPath(const QString &name, const QString &suffix) {
    QString dir = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
    if (dir.isEmpty()) dir = QStringLiteral(LIRUNE_BUILD_DIR "/test-artifacts");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + suffix;
}

QString saveGrab(QWidget *widget, const QString &name) {
    const QString file = artifactPath(name);
    // A null widget or a failed save gives an empty text.
    return widget && widget->grab().save(file) ? file : QString();
}

} // namespace lirune::test
