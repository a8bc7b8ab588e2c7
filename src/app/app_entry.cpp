#include "app_entry.h"

#include "app_main.h"
#include "core/log/log.h"
#include "core/services/storage/local_database.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

lirune::platform::PlatformRegistry *liruneAppPluginRegistry() { return &lirune::platform::PlatformRegistry::instance(); }

namespace {

// Ends the run with exit code 1 when the window is closed.
class ExitOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close) QCoreApplication::exit(1);
        return QObject::eventFilter(watched, event);
    }
};

// The start-up could not finish: the window says why and the process ends
// with a non-zero exit code.
void showFatal(QMainWindow *window, const QString &message) {
    std::fprintf(stderr, "Lirune: %s\n", message.toLocal8Bit().constData());
    const QString platformName = QGuiApplication::platformName();
    if (platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal")) {
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }
    const QRect frame = window->geometry();
    auto *view = new QWidget(window);
    view->setObjectName(QStringLiteral("startupError"));
    auto *col = new QVBoxLayout(view);
    col->addStretch(1);
    auto *title = new QLabel(QStringLiteral("Lirune 无法启动"), view);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPixelSize(22);
    f.setBold(true);
    title->setFont(f);
    auto *text = new QLabel(message, view);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto *quit = new QPushButton(QStringLiteral("退出"), view);
    QObject::connect(quit, &QPushButton::clicked, view, [] { QCoreApplication::exit(1); });
    col->addWidget(title);
    col->addWidget(text);
    col->addSpacing(16);
    col->addWidget(quit, 0, Qt::AlignHCenter);
    col->addStretch(1);
    window->setCentralWidget(view);
    window->setGeometry(frame);
    window->installEventFilter(new ExitOnClose(window));
    window->show(); // the start may have ended before the window service showed it
}

} // namespace

int liruneAppStart(QMainWindow *window) {
    lirune::log::installHandler();
    // The start-up lives as long as the process (it holds the provider container).
    static lirune::AppMain *app = nullptr;
    if (app) return 1;
    app = new lirune::AppMain(
        lirune::defaultStartupSteps(),
        [window](QWidget *root) {
            // Root view: installing the content keeps the window's first frame.
            const QRect frame = window->geometry();
            window->setWindowTitle(QStringLiteral("Lirune"));
            window->setCentralWidget(root);
            window->setGeometry(frame);
        },
        [window](const QString &message) { showFatal(window, message); });
    app->run();
    return 0;
}

void liruneAppFinish() {
    // Left to the database's own static destructor, the queued writes would
    // run after static objects they use (made after the database) are gone.
    lirune::localDatabase().close();
}
