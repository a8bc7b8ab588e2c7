#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

namespace lirune::test {

// The application windows of an end-to-end test that drives several Lirune
// processes on one X display, shown one at a time.
//
// A bare X server keeps no hidden contents: a window that comes out from
// under another shows the other's pixels until its own process has drawn
// again, which on a busy machine takes longer than any fixed wait. So only
// the window being driven is mapped (the others are unmapped before it is
// mapped), the root is painted a colour the application never uses, and a
// shot is taken only once none of that colour is left in the window.
class WindowStage {
public:
    explicit WindowStage(QString display);

    // The visible window titled "Lirune" of the process `pid` (waits up to
    // 10 s), then shown alone; its id, or an empty text.
    QString add(qint64 pid);
    // Forgets a window whose process ended.
    void remove(const QString &id);

    // `id` alone on the screen, raised and with the keyboard focus.
    void show(const QString &id);
    // The window's geometry on the screen.
    QRect geometry(const QString &id) const;
    // show(id), then a screenshot of the window once it has drawn itself
    // (30 s at most), kept as the artifact `name`; a null image when none
    // could be taken.
    QImage shot(const QString &id, const QString &name);
    // Shots until `ready` holds (30 s at most); the last one.
    QImage shotWhen(const QString &id, const QString &name, const std::function<bool(const QImage &)> &ready);
    // A left click at `at` in the window's coordinates.
    void click(const QString &id, const QPoint &at);
    // Keys (xdotool key names) to the window.
    void press(const QString &id, const QString &keys);

    // True when the image still shows the root's colour: the window has not
    // drawn that part since it was mapped.
    static bool showsRoot(const QImage &image);

private:
    QString _display;
    QStringList _windows;
    QString _shown;
};

} // namespace lirune::test
