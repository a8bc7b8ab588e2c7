// A small window that, when pressed, drags files the way a file manager
// does: through the X server's drag-and-drop protocol, so that another
// process's window receives a real drop. End-to-end tests place it beside a
// Lirune window and move the pointer across.
//
// Its environment names the files and the place: LIRUNE_DRAG_SOURCE_FILES
// (paths, one a line) and LIRUNE_DRAG_SOURCE_AT ("x,y" on the screen; the
// window is 160 × 160). It prints "drag source ready" once shown and
// "drag ended <action>" after each drag (0: refused).
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSourceWindow final : public QWidget {
public:
    explicit DragSourceWindow(QList<QUrl> files) : _files(std::move(files)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x30, 0x60, 0x90));
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(_files);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> _files;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList at = qEnvironmentVariable("LIRUNE_DRAG_SOURCE_AT").split(QLatin1Char(','));
    const QStringList paths = qEnvironmentVariable("LIRUNE_DRAG_SOURCE_FILES").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (at.size() != 2 || paths.isEmpty()) {
        std::fprintf(stderr, "LIRUNE_DRAG_SOURCE_AT and LIRUNE_DRAG_SOURCE_FILES name the place and the files\n");
        return 2;
    }
    QList<QUrl> files;
    for (const QString &path : paths) files.append(QUrl::fromLocalFile(path));
    DragSourceWindow window(files);
    window.setWindowTitle(QStringLiteral("lirune-drag-source"));
    window.setGeometry(at[0].toInt(), at[1].toInt(), 160, 160);
    window.show();
    std::printf("drag source ready\n");
    std::fflush(stdout);
    return app.exec();
}
