#include "window_stage.h"

#include "lirune_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QtTest>

namespace lirune::test {
namespace {

constexpr QRgb kStageRootColour = 0xFFFF00FF; // magenta: nowhere in the application
constexpr int kStageShotMs = 30000;

// Paints the root window of the display in the root colour (once per display).
void paintStageRoot(const QString &display) {
    static QSet<QString> painted;
    if (painted.contains(display)) return;
    painted.insert(display);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    // ImageMagick sets the root's background and leaves; its exit status says nothing here.
    p.start(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("xc:#FF00FF")});
    p.waitForFinished(20000);
}

} // namespace

WindowStage::WindowStage(QString display) : _display(std::move(display)) { paintStageRoot(_display); }

QString WindowStage::add(qint64 pid) {
    QString id;
    for (int i = 0; i < 100 && id.isEmpty(); ++i) {
        id = xdotool(_display, {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "^Lirune$"})
                 .section(QLatin1Char('\n'), -1);
        if (id.isEmpty()) QTest::qWait(100);
    }
    if (id.isEmpty()) return {};
    if (!_windows.contains(id)) _windows.append(id);
    _shown.clear();
    show(id);
    return id;
}

void WindowStage::remove(const QString &id) {
    _windows.removeAll(id);
    if (_shown == id) _shown.clear();
}

void WindowStage::show(const QString &id) {
    if (_shown != id) {
        // Every window off the screen, this one too (a window that has just
        // appeared may still hold what was under it), then this one back.
        for (const QString &other : std::as_const(_windows))
            if (other != id) xdotool(_display, {"windowunmap", "--sync", other});
        xdotool(_display, {"windowunmap", "--sync", id});
        xdotool(_display, {"windowmap", "--sync", id});
        _shown = id;
        xdotool(_display, {"windowfocus", "--sync", id});
        // Keys, clicks and shots only once the window has drawn itself again
        // (a window its process has not yet seen mapped drops the input).
        const QRect rect = geometry(id);
        QDeadlineTimer deadline(kStageShotMs);
        while (!deadline.hasExpired()) {
            const QString file = saveScreenshot(_display, QStringLiteral("window_stage_mapped"));
            const bool drawn = !file.isEmpty() && !showsRoot(QImage(file).copy(rect));
            QFile::remove(file);
            if (drawn) break;
            QTest::qWait(100);
        }
    }
    xdotool(_display, {"windowraise", id});
    xdotool(_display, {"windowfocus", "--sync", id});
}

QRect WindowStage::geometry(const QString &id) const {
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : xdotool(_display, {"getwindowgeometry", "--shell", id}).split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("X")) x = value.toInt();
        if (key == QLatin1String("Y")) y = value.toInt();
        if (key == QLatin1String("WIDTH")) w = value.toInt();
        if (key == QLatin1String("HEIGHT")) h = value.toInt();
    }
    return {x, y, w, h};
}

bool WindowStage::showsRoot(const QImage &image) {
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) == kStageRootColour) return true;
    return false;
}

QImage WindowStage::shot(const QString &id, const QString &name) {
    show(id);
    const QRect rect = geometry(id);
    if (rect.isEmpty()) return {};
    QDeadlineTimer deadline(kStageShotMs);
    QImage image;
    for (;;) {
        const QString file = saveScreenshot(_display, name);
        if (!file.isEmpty()) {
            image = QImage(file).copy(rect);
            image.save(file);
            if (!showsRoot(image)) return image;
        }
        if (deadline.hasExpired()) return file.isEmpty() ? QImage() : image;
        QTest::qWait(100);
    }
}

QImage WindowStage::shotWhen(const QString &id, const QString &name, const std::function<bool(const QImage &)> &ready) {
    QDeadlineTimer deadline(kStageShotMs);
    QImage image;
    for (;;) {
        image = shot(id, name);
        if ((!image.isNull() && ready(image)) || deadline.hasExpired()) return image;
        QTest::qWait(250);
    }
}

void WindowStage::click(const QString &id, const QPoint &at) {
    show(id);
    xdotool(_display, {"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y())});
    xdotool(_display, {"click", "1"});
}

void WindowStage::press(const QString &id, const QString &keys) {
    show(id);
    xdotool(_display, {"key", keys});
}

} // namespace lirune::test
