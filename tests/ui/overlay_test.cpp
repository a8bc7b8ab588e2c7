/*
 * Checks what is shown above the pages of a window: toasts, message bars, dialogs and bottom
 * sheets. Window builds a root with an overlay host, a navigator and one page; the tests hand over
 * a widget of that tree, and the overlay is found from there. Time stands still until a test calls
 * clock.advance(), so lifetimes are checked to the millisecond, and a pendingTimers() of 0 shows
 * that nothing was left running. A modal returns an answer object at once; it becomes ready when
 * the modal is closed, and an invalid QVariant in it means closed without a value.
 */
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/ui/app_toast.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "mouse_drag.h"
#include "test_main.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace lirune;
using namespace lirune::ui;

namespace {

// A window with a navigator and the overlay layer above it.
struct Window {
    Window() {
        root.resize(800, 600);
        host = new OverlayHost(&root);
        nav = new Navigator(&root);
        nav->setGeometry(root.rect());
        page = new QWidget;
        button = new QPushButton(QStringLiteral("under"), page);
        button->setGeometry(350, 440, 100, 60); // where toasts sit: 16 % above the bottom
        (void)nav->push(page, PageKind::none);
        root.show();
    }
    // Declared first, so it is built before the widgets and destroyed after them; a widget with a
    // running timer does not outlive its scheduler. It is not passed to anything: constructing it
    // is enough to make it drive the overlay's timers.
    FakeScheduler clock;
    QWidget root;
    // These pointers do not own anything. The host and the navigator are children of root and go
    // with it.
    OverlayHost *host;
    Navigator *nav;
    QWidget *page;
    QPushButton *button;
};

// ModalRoute has no meta-object of its own: find it by name.
ModalRoute *modal(QWidget &root, const char *name) {
    // The cast is unchecked, so the name must be one that a ModalRoute carries, such as
    // "modalDialog" or "modalBottomSheet". When no widget has the name the result is null, which
    // the tests use to see that a modal is gone.
    return static_cast<ModalRoute *>(root.findChild<QWidget *>(QString::fromLatin1(name)));
}

} // namespace

class OverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toastLivesForItsDurationPlusTheFade() {
        Window w;
        AppToast::show(w.page, QStringLiteral("已保存到相册"));
        QVERIFY(AppToast::current());
        // The toast hangs on the window's root, not on the page that asked for it.
        QCOMPARE(AppToast::current()->parentWidget(), &w.root);
        // The default 1600 ms and a fade of 250 ms make 1850: the toast is still there at 1849 and
        // gone at 1850.
        w.clock.advance(1600 + 249);
        QVERIFY(AppToast::current());
        w.clock.advance(1);
        QVERIFY(!AppToast::current());
        QCOMPARE(w.clock.pendingTimers(), 0);
    }

    void aNewToastReplacesTheOldOneAtOnce() {
        Window w;
        AppToast::show(w.page, QStringLiteral("first"));
        // A QPointer turns null when its widget is deleted, so the check after the second show()
        // proves a real deletion and not just a hidden toast.
        QPointer<QWidget> first = AppToast::current();
        w.clock.advance(1000);
        AppToast::show(w.page, QStringLiteral("second"));
        QVERIFY(!first); // gone without a fade-out
        QPointer<QWidget> second = AppToast::current();
        // The first toast's removal time (1850 ms) passes: the second stays.
        w.clock.advance(1000);
        QCOMPARE(AppToast::current(), second.data());
        // The second toast was shown at 1000 ms and is now 1000 ms old. Another 849 + 1 ms bring
        // it to its own 1850, so its time counts from its own show() and not from the first one.
        w.clock.advance(849);
        QVERIFY(AppToast::current());
        w.clock.advance(1);
        QVERIFY(!AppToast::current());
    }

    void longToastReplacedByAShortOne() {
        Window w;
        AppToast::show(w.page, QStringLiteral("正在保存…"), 10000);
        w.clock.advance(2000);
        AppToast::show(w.page, QStringLiteral("保存失败，请重试"), 1600);
        w.clock.advance(1849);
        QVERIFY(AppToast::current());
        w.clock.advance(1);
        QVERIFY(!AppToast::current()); // free of toasts 1.85 s after the second call
        // Left alone, the first toast would have run until 10250 ms. The clock goes from 3850 to
        // 13850 here, past that point, to show that its timers went with it.
        w.clock.advance(10000);
        QCOMPARE(w.clock.pendingTimers(), 0);
    }

    void toastLetsClicksThrough() {
        Window w;
        // The click below goes through the native window handle, so the window must be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&w.root));
        AppToast::show(w.page, QStringLiteral("toast"));
        w.clock.advance(300);
        int clicks = 0;
        QObject::connect(w.button, &QPushButton::clicked, [&] { ++clicks; });
        QVERIFY(AppToast::current()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // childAt() skips widgets that are transparent for the mouse. The point is the middle of
        // the button, which spans 350 to 450 across and 440 to 500 down.
        QCOMPARE(w.root.childAt(400, 470), w.button);
        // Sent to the window and not to the button, so that Qt looks for the target itself, as it
        // does for a real click. A click sent straight to the button would pass even with a toast
        // in the way.
        QTest::mouseClick(w.root.windowHandle(), Qt::LeftButton, {}, QPoint(400, 470));
        QCOMPARE(clicks, 1);
    }

    void toastWithoutAnOverlayShowsNothing() {
        FakeScheduler clock;
        QWidget lonely;
        AppToast::show(&lonely, QStringLiteral("x"));
        QVERIFY(!AppToast::current());
        // A null widget is accepted and treated like one without an overlay: no toast appears and
        // no timer stays behind.
        AppToast::show(nullptr, QStringLiteral("x"));
        QVERIFY(!AppToast::current());
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void messageBarOutlivesItsPage() {
        Window w;
        QWidget *pushed = new QWidget;
        (void)w.nav->push(pushed, PageKind::none);
        MessageBar::show(pushed, QStringLiteral("该设备的登录已被终止，请重新登录"));
        QVERIFY(w.nav->pop());
        // Deferred deletes wait for an event loop, and none runs here. Sending them by hand makes
        // sure that a page popped with deleteLater() is really gone before the bar is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.clock.advance(3000);
        QCOMPARE(MessageBar::currentText(&w.root), QStringLiteral("该设备的登录已被终止，请重新登录"));
        // With the 3000 ms above this makes 4000 ms, then the closing animation and a margin of 20
        // ms. By then a bar with default options must be gone.
        w.clock.advance(1000 + MessageBar::kAnimationMs + 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(MessageBar::currentText(&w.root).isEmpty());
        QCOMPARE(w.clock.pendingTimers(), 0);
    }

    void messageBarsTakeTurns() {
        Window w;
        MessageBarOptions shortBar;
        shortBar.durationMs = 1000;
        MessageBar::show(w.page, QStringLiteral("one"), shortBar);
        // The second bar waits in a queue: "one" stays current until its 1000 ms and its closing
        // animation are over.
        MessageBar::show(w.page, QStringLiteral("two"), shortBar);
        QCOMPARE(MessageBar::currentText(w.page), QStringLiteral("one"));
        w.clock.advance(1000 + MessageBar::kAnimationMs + 10);
        QCOMPARE(MessageBar::currentText(w.page), QStringLiteral("two"));
        // hideCurrent() ends the bar early but still plays the closing animation, so the clock has
        // to move before the text is empty.
        MessageBar::hideCurrent(w.page);
        w.clock.advance(MessageBar::kAnimationMs + 10);
        QVERIFY(MessageBar::currentText(w.page).isEmpty());
        MessageBar::show(w.page, QStringLiteral("three"));
        MessageBar::show(w.page, QStringLiteral("four"));
        // clear() works without any clock step, unlike hideCurrent(), and drops the waiting bar
        // too: 5000 ms later "four" has still not come up.
        MessageBar::clear(w.page);
        QVERIFY(MessageBar::currentText(w.page).isEmpty());
        w.clock.advance(5000);
        QVERIFY(MessageBar::currentText(w.page).isEmpty());
    }

    void confirmDialogAnswersWithoutANestedLoop() {
        Window w;
        auto answer = showConfirmDialog(w.page, ConfirmSpec{QStringLiteral("清除缓存"), QStringLiteral("确定？")});
        // The call returns while the dialog is still open, so the caller goes on running and reads
        // the answer later.
        QVERIFY(!answer.isReady());
        w.clock.advance(200);
        auto *confirm = w.root.findChild<QPushButton *>(QStringLiteral("confirmButton"));
        QVERIFY(confirm);
        confirm->click();
        // The answer is ready as soon as the button is clicked, before the dialog has finished
        // closing. The route itself needs another 200 ms and the deferred delete to disappear.
        QVERIFY(answer.isReady());
        QCOMPARE(answer.result(), QVariant(true));
        w.clock.advance(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!modal(w.root, "modalDialog"));

        // The first dialog has to be deleted by now: buttons are looked up by name below the root,
        // and an old dialog could otherwise supply its own cancelButton.
        auto cancelled = showConfirmDialog(w.page, ConfirmSpec{QString(), QStringLiteral("?")});
        w.clock.advance(200);
        w.root.findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(cancelled.result(), QVariant(false));
    }

    // Buttons the caller leaves unnamed say the language's own words when the
    // dialog opens; a caller's own words stay as given in every language.
    void confirmDialogButtonsSpeakTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("ownTexts");
        QTest::addColumn<QString>("confirmShown");
        QTest::addColumn<QString>("cancelShown");
        const struct {
            i18n::AppLanguage::Value language;
            const char *confirm;
            const char *cancel;
        } words[] = {{i18n::AppLanguage::zhCN, "确定", "取消"},
                     {i18n::AppLanguage::zhTW, "確定", "取消"},
                     {i18n::AppLanguage::en, "Confirm", "Cancel"}};
        // Two rows for each of the three languages, six in all. The "own" rows expect the same two
        // words in each language.
        for (const auto &w : words) {
            const QByteArray code = i18n::AppLanguage(w.language).code().toLatin1();
            QTest::addRow("%s default", code.constData())
                << int(w.language) << false << QString::fromUtf8(w.confirm) << QString::fromUtf8(w.cancel);
            QTest::addRow("%s own", code.constData())
                << int(w.language) << true << QStringLiteral("删除") << QStringLiteral("保留");
        }
    }
    void confirmDialogButtonsSpeakTheLanguage() {
        QFETCH(int, language);
        QFETCH(bool, ownTexts);
        QFETCH(QString, confirmShown);
        QFETCH(QString, cancelShown);
        Window w;
        AppContainer container;
        auto notifier = makeQObject<i18n::LanguageNotifier>();
        container.override(i18n::languageProvider, notifier);
        AppContainer::setCurrent(&container);
        // Declared after the container, so it runs before the container is destroyed. It also runs
        // when a failed check returns early from the test, which would otherwise leave a dangling
        // current container.
        const auto restore = qScopeGuard([] { AppContainer::setCurrent(nullptr); });
        // The language must be set before the dialog opens, because the default words are chosen
        // at that moment.
        QCoro::waitFor(notifier->setLanguage(static_cast<i18n::AppLanguage::Value>(language)));

        ConfirmSpec spec{QStringLiteral("title"), QStringLiteral("message")};
        if (ownTexts) {
            spec.confirmText = QStringLiteral("删除");
            spec.cancelText = QStringLiteral("保留");
        }
        auto answer = showConfirmDialog(w.page, spec);
        w.clock.advance(200);
        auto *confirm = w.root.findChild<QPushButton *>(QStringLiteral("confirmButton"));
        auto *cancel = w.root.findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(confirm && cancel);
        QCOMPARE(confirm->text(), confirmShown);
        QCOMPARE(cancel->text(), cancelShown);
        cancel->click();
        // The answer depends on which button was clicked, not on its text: a cancel button that
        // carries the caller's own word still gives false.
        QCOMPARE(answer.result(), QVariant(false));
        QCoro::waitFor(notifier->setLanguage(i18n::AppLanguage::zhCN));
    }

    void dismissingAModalAnswersNothing() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.root));
        auto byEscape = showDialog(w.page, new QLabel(QStringLiteral("content")));
        w.clock.advance(200);
        auto *route = modal(w.root, "modalDialog");
        QTest::keyClick(route, Qt::Key_Escape);
        QVERIFY(byEscape.isReady());
        // Dismissal gives an invalid QVariant, which differs from the valid false of the cancel
        // button. A caller that needs to tell "no" from "closed" must check isValid() before
        // converting, since both convert to false.
        QVERIFY(!byEscape.result().isValid());
        w.clock.advance(200);

        auto byBarrier = showBottomSheet(w.page, new QLabel(QStringLiteral("sheet")));
        w.clock.advance(300);
        route = modal(w.root, "modalBottomSheet");
        QVERIFY(route);
        // QRect::bottom() is top + height - 1, so a sheet that touches the lower edge of the 600
        // px window has its bottom at 599.
        QVERIFY(route->content()->geometry().bottom() >= w.root.height() - 1); // risen to the bottom edge
        // This point is near the top of the window, well above the sheet, so the click lands on
        // the barrier.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(400, 20));
        QVERIFY(byBarrier.isReady());
        QVERIFY(!byBarrier.result().isValid());
    }

    void aSheetClosesWithTheValueItsContentGives() {
        Window w;
        auto *content = new QWidget;
        auto *pick = new QPushButton(QStringLiteral("B"), content);
        // The button is also the context object, so the connection ends with it. closeFrom() finds
        // the route from a widget inside it, so the content needs no pointer to its own sheet.
        QObject::connect(pick, &QPushButton::clicked, pick, [pick] { ModalRoute::closeFrom(pick, QStringLiteral("b")); });
        ModalOptions modalOnly;
        modalOnly.barrierDismissible = false;
        auto result = showBottomSheet(w.page, content, modalOnly);
        w.clock.advance(300);
        auto *route = modal(w.root, "modalBottomSheet");
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(400, 20)); // barrier does nothing here
        QVERIFY(!result.isReady());
        pick->click();
        // The value is there right after the click; the 300 ms that follow only let the sheet
        // finish leaving.
        QCOMPARE(result.result().toString(), QStringLiteral("b"));
        w.clock.advance(300);
        QCOMPARE(w.clock.pendingTimers(), 0);
    }

    // A bottom sheet rises with its content whole inside the window, at the
    // height that content asks for, however it states it: a fixed height
    // with no layout (painted content), a layout, a height for its width.
    void aSheetsContentLiesInsideTheWindow_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("painted, fixed height") << QStringLiteral("fixed");
        QTest::newRow("layout") << QStringLiteral("layout");
        QTest::newRow("height for width") << QStringLiteral("wrapped");
    }
    void aSheetsContentLiesInsideTheWindow() {
        QFETCH(QString, content);
        Window w;
        QWidget *sheet = nullptr;
        if (content == QLatin1String("fixed")) {
            sheet = new QWidget;
            // A plain widget without a layout has no valid size hint, so the sheet has to respect
            // the fixed height itself.
            sheet->setFixedHeight(76);
        } else if (content == QLatin1String("layout")) {
            sheet = new QWidget;
            auto *column = new QVBoxLayout(sheet);
            for (int i = 0; i < 3; ++i) column->addWidget(new QPushButton(QStringLiteral("entry %1").arg(i)));
        } else {
            auto *label = new QLabel(QString(40, QLatin1Char('w')).split(QString()).join(QLatin1Char(' ')));
            // With word wrap on, a label's height depends on its width, and heightForWidth() is
            // where it states that.
            label->setWordWrap(true);
            sheet = label;
        }
        auto result = showBottomSheet(w.page, sheet);
        w.clock.advance(300);
        // What the content asks for, in the sheet's style and at its width.
        const int expected = content == QLatin1String("fixed")    ? 76
                             : content == QLatin1String("layout") ? sheet->sizeHint().height()
                                                                  : sheet->heightForWidth(sheet->width());
        // heightForWidth() gives -1 and sizeHint() an invalid size when a widget has nothing to
        // say, so this rules out a comparison with such a value.
        QVERIFY(expected > 0);
        QVERIFY2(w.root.rect().contains(sheet->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sheet->x()).arg(sheet->y()).arg(sheet->width()).arg(sheet->height())));
        QCOMPARE(sheet->height(), expected);
        // The sheet sits exactly on the lower edge: with a height of 76 it covers rows 524 to 599
        // of the 600.
        QCOMPARE(sheet->geometry().bottom(), w.root.height() - 1);
    }

    // A sheet follows a drag on its own surface: past half its height it
    // closes with no value, short of that it goes back.
    void draggingASheetDown() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.root));
        auto *content = new QLabel(QStringLiteral("sheet"));
        // A height of 200 puts the closing point at 100 px: the drag of 60 falls short of it, the
        // one of 120 passes it.
        content->setFixedHeight(200);
        auto result = showBottomSheet(w.page, content);
        w.clock.advance(300);
        const QRect rest = content->geometry();
        const QPoint grip = content->rect().center();
        test::pressAndMove(content, grip, grip + QPoint(0, 60));
        QCOMPARE(content->geometry().top(), rest.top() + 60);
        test::release(content, grip); // the sheet moved under the pointer: this is 60 px lower on screen
        QVERIFY(!result.isReady());
        // The sheet is back in place without the test advancing the clock after the release.
        QCOMPARE(content->geometry(), rest);

        test::dragWith(content, grip, grip + QPoint(0, 120));
        QVERIFY(result.isReady());
        QVERIFY(!result.result().isValid());

        ModalOptions fixed;
        // With dragging off the sheet does not move at all, even for 150 px, which would be enough
        // to close a draggable sheet of this height.
        fixed.enableDrag = false;
        auto *still = new QLabel(QStringLiteral("fixed"));
        still->setFixedHeight(200);
        auto kept = showBottomSheet(w.page, still, fixed);
        w.clock.advance(300);
        const QRect place = still->geometry();
        test::dragWith(still, grip, grip + QPoint(0, 150));
        QCOMPARE(still->geometry(), place);
        QVERIFY(!kept.isReady());
    }

    void modalsWithoutAnOverlayAnswerAtOnce() {
        FakeScheduler clock;
        QWidget lonely;
        auto r = showDialog(&lonely, new QLabel);
        // With no overlay to show the dialog on, the answer is ready at once and holds no value,
        // so a caller that waits for it is not left hanging.
        QVERIFY(r.isReady());
        QVERIFY(!r.result().isValid());
    }
};

LIRUNE_TEST_MAIN(OverlayTest)
#include "overlay_test.moc"
