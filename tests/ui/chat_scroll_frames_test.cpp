#include <QObject>

#include "core/theme/app_theme.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/chat/widgets/scroll_to_bottom_button.h"
#include "chat_page_rig.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QScopeGuard>
#include <QScreen>

using namespace lirune;
using namespace lirune::test;

namespace {

// What the window's backing store holds: the frames as they were painted,
// a scroll step at a time.
QImage scrollFramesShown(QWidget *window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage scrollFramesFresh(QWidget *window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Where two pictures of the same size differ: the bounding box of the
// differing pixels (empty when none).
QRect scrollFramesDiff(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x]) box |= QRect(x, y, 1, 1);
    }
    return box;
}

QString scrollFramesRect(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class ChatScrollFramesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { openLocalDatabase(); }

    // The list paints its own slice of the wallpaper and leaves out, when it
    // scrolls, what the composer's bar and the jump button hide. After each
    // scroll step the window shows what a fresh paint of it shows (nothing
    // left stale around the bar, the button or the scroll bar), and that is
    // the picture of the rows over the wallpaper view itself.
    void scrolledFramesMatchAFreshPaint_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("picture");
        QTest::newRow("default, light") << false << false;
        QTest::newRow("default, dark") << true << false;
        QTest::newRow("picture, light") << false << true;
        QTest::newRow("picture, dark") << true << true;
    }
    void scrolledFramesMatchAFreshPaint() {
        QFETCH(bool, dark);
        QFETCH(bool, picture);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        for (int i = 0; i < 40; ++i)
            f.rig.server().addMessage(chat, i % 3 ? f.rig.bob.id : f.rig.alice.id,
                                      i % 4 ? QStringLiteral("message %1").arg(i)
                                            : QStringLiteral("a longer message %1 that wraps over more than one line "
                                                             "of the bubble, to give the rows some height")
                                                  .arg(i));
        const auto restore = qScopeGuard([] { theme::AppTheme::apply(theme::AppTheme::light()); });
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        ChatBackgroundWidget *background = page->backgroundView();
        if (picture) {
            theme::ChatBackground bg;
            bg.type = theme::ChatBackgroundType::image;
            bg.imagePath = QStringLiteral("assets/logo.png");
            background->setBackground(bg, dark);
        }
        QVERIFY(f.runUntil([&] { return background->patternReady() && background->pictureReady(); }));
        page->composer()->field()->clearFocus();
        ui::VirtualListView *view = page->messageList()->view();
        QVERIFY(view->scrollMaximum() > 1200);

        for (int step = 1; step <= 12; ++step) {
            view->setScrollValue(view->scrollValue() - 90);
            // The jump button scales in after the first steps and then rests.
            f.rig.sched->advance(step % 4 ? 16 : 400);
            const QImage shown = scrollFramesShown(f.window.get());
            const QImage fresh = scrollFramesFresh(f.window.get());
            QVERIFY2(shown == fresh, qPrintable(QStringLiteral("step %1: stale pixels in %2")
                                                    .arg(step)
                                                    .arg(scrollFramesRect(scrollFramesDiff(shown, fresh)))));
        }
        QVERIFY(page->scrollToBottomButton()->isVisible());
        QVERIFY(!page->scrollToBottomButton()->opaqueRect().isEmpty());

        // The same frame with the list transparent over the wallpaper view.
        const QImage own = scrollFramesFresh(f.window.get());
        page->messageList()->setBackdrop({});
        page->findChild<QWidget *>(QStringLiteral("chatListArea"))->setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QImage underneath = scrollFramesFresh(f.window.get());
        QVERIFY2(own == underneath, qPrintable(scrollFramesRect(scrollFramesDiff(own, underneath))));
        own.save(artifactPath(QStringLiteral("conversation_scrolled_%1_%2")
                                  .arg(picture ? QStringLiteral("picture") : QStringLiteral("default"),
                                       dark ? QStringLiteral("dark") : QStringLiteral("light"))));

        // The window's picture does keep what a scroll step leaves out: told
        // that rows in view are covered, the list leaves them stale.
        page->messageList()->setCovered([] { return QRegion(0, 100, 400, 200); });
        (void)scrollFramesShown(f.window.get());
        view->setScrollValue(view->scrollValue() - 90);
        QVERIFY(scrollFramesShown(f.window.get()) != scrollFramesFresh(f.window.get()));
    }
};

LIRUNE_TEST_MAIN(ChatScrollFramesTest)
#include "chat_scroll_frames_test.moc"
