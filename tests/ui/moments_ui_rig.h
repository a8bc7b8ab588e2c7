#pragma once

// The moments screens of a signed-in app against the test backend: alice
// signed in and connected (the conversation-state rig), a root view with its
// overlay layer and the router, the fake clock, and helpers to make moments
// with pictures, drive the pages and save screenshots.
#include "build_dir.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/moments/providers/moment_provider.h"
#include "integration/chat_list_rig.h"
#include "server/backend.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/network_images.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune::test {

struct MomentsUi {
    ChatListRig rig;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<QWidget> root;
    ui::OverlayHost *overlay = nullptr;
    ui::Navigator *nav = nullptr;
    int pictures = 0;

    ~MomentsUi() {
        root.reset();
        if (router) router->dispose();
        router.reset();
        AppContainer::setCurrent(nullptr);
        theme::AppTheme::apply(theme::AppTheme::light());
    }

    testserver::TestServer &server() { return rig.server(); }
    std::shared_ptr<MomentNotifier> feed() { return rig.c->read(momentProvider); }

    // Alice signed in, the root view shown at `size` with the home.
    bool start(QSize size = {420, 860}) {
        if (!rig.start()) return false;
        HapticFeedback::resetCounts();
        NetworkImages::clearFailures();
        AppContainer::setCurrent(rig.c.get());
        root = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(root.get());
        col->setContentsMargins(0, 0, 0, 0);
        overlay = new ui::OverlayHost(root.get());
        router = rig.c->read(router::appRouterProvider);
        nav = router->navigator();
        col->addWidget(nav);
        root->resize(size);
        root->show();
        router->go(QStringLiteral("/home"));
        settle();
        return true;
    }

    // Lets posted work, due timers and transitions run (time stands still).
    void settle() {
        rig.settle();
        if (nav) nav->finishTransition();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed dialogs go
    }
    bool waitUntil(const std::function<bool()> &condition, int ms = 5000) {
        return testserver::TestServer::waitUntil(
            [&] {
                settle();
                return condition();
            },
            ms);
    }
    template <typename T>
    T *top() const {
        return dynamic_cast<T *>(nav->topPage());
    }
    template <typename T = QWidget>
    T *find(const QString &name) const {
        return root->findChild<T *>(name);
    }
    QString messageBar() const { return ui::MessageBar::currentText(root.get()); }

    // A picture on the server ("/uploads/<32 hex>.jpg"), drawn in one of a
    // few colours with its number on it.
    QString picture(int w = 900, int h = 1200) {
        const int n = ++pictures;
        QImage img(w, h, QImage::Format_RGB32);
        static const QColor tones[] = {QColor(0x7C, 0xB3, 0x42), QColor(0x42, 0x8B, 0xCA), QColor(0xE0, 0x8E, 0x45),
                                       QColor(0xB5, 0x6F, 0xC4), QColor(0x4D, 0xB6, 0xAC)};
        const QColor tone = tones[n % 5];
        QPainter p(&img);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, tone.lighter(130));
        g.setColorAt(1, tone.darker(140));
        p.fillRect(img.rect(), g);
        p.setPen(QColor(255, 255, 255, 180));
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QPoint(w * 2 / 3, h / 3), w / 5, w / 5);
        p.end();
        const QString name = QStringLiteral("%1.jpg").arg(n, 32, 16, QLatin1Char('0'));
        img.save(QDir(server().uploadDir()).filePath(name), "JPG", 85);
        return QStringLiteral("/uploads/") + name;
    }

    QString post(qint64 author, const QString &text, QStringList media = {}, int type = 0, int visibility = 1,
                 QStringList topics = {}, QString thumb = {}) {
        testserver::MomentSpec s;
        s.content = text;
        s.mediaUrls = media;
        s.contentType = type ? type : (media.isEmpty() ? 1 : 2);
        s.visibility = visibility;
        s.topics = topics;
        s.videoThumbnail = thumb;
        return server().createMoment(author, s);
    }

    // Renders the window (with the overlay layer) into build/test-artifacts.
    QString screenshot(const QString &name) {
        settle();
        const QString dir = qEnvironmentVariableIsSet("LIRUNE_TEST_ARTIFACTS")
                                ? qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS")
                                : lirune::test::buildDir() + QStringLiteral("/test-artifacts");
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
        root->grab().save(path);
        return path;
    }
    void useTheme(bool dark) {
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        settle();
    }
};

// The part a moments test class shares: a fresh signed-in app for every
// test function, made in init() and dropped in cleanup().
class MomentsUiCase {
protected:
    std::unique_ptr<MomentsUi> _ui;
    MomentsUi &ui() { return *_ui; }
    testserver::TestServer &server() { return _ui->server(); }

    // Once per test program: Qt's messages reach the test log, the local store is open.
    static void prepareProgram() {
        hookQtMessages();
        openLocalDatabase();
    }
    bool startUi(QSize size = {420, 860}) {
        _ui = std::make_unique<MomentsUi>();
        return _ui->start(size);
    }
};

} // namespace lirune::test
