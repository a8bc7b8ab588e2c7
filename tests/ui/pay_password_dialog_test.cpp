// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "mouse_drag.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pay_password_dialog.h"
#include "features/wallet/widgets/pay_password_input.h"
#include "features/wallet/widgets/pin_boxes.h"
#include "shared/widgets/haptic_feedback.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>

using namespace lirune;

namespace {

// A window for one dialog test: a page pushed on a navigator, which shares its root widget with
// the overlay host. Tests open the dialog from `page`, move time by hand with `clock`, and press
// keypad buttons through click() and type().
struct PayDialogWindow {
    PayDialogWindow() {
        root.resize(800, 700);
        host = new ui::OverlayHost(&root);
        nav = new ui::Navigator(&root);
        // No layout manages the root, so the navigator is given the full 800 by 700 by hand.
        nav->setGeometry(root.rect());
        page = new QWidget;
        (void)nav->push(page, ui::PageKind::none);
        root.show();
    }
    // Declared before `root`, so it is built first and destroyed last: the widgets are gone before
    // the clock is.
    FakeScheduler clock;
    QWidget root;
    ui::OverlayHost *host;
    ui::Navigator *nav;
    QWidget *page;

    // PayPasswordInput has no meta-object of its own: find it by name.
    PayPasswordInput *input() const {
        // Null while no dialog is open. The cast is unchecked, so the object name must belong to a
        // PayPasswordInput and nothing else.
        return static_cast<PayPasswordInput *>(root.findChild<QWidget *>(QStringLiteral("payPasswordInput")));
    }
    // One press per character, so it suits digits; the "delete" key has a longer name and goes
    // through click().
    void type(const QString &keys) const {
        for (QChar k : keys) click(QString(k));
    }
    void click(const QString &key) const {
        auto *button = static_cast<QAbstractButton *>(input()->keypad()->key(key));
        // A failure here returns from click() only: the test is marked failed, but its caller runs
        // on.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace

class PayPasswordDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so the press counts start at zero every
    // time.
    void init() { HapticFeedback::resetCounts(); }

    void showsTheCallersTexts() {
        PayDialogWindow w;
        auto answer = showPayPasswordDialog(w.page, QStringLiteral("¥10.00"), QStringLiteral("确认支付"),
                                            QStringLiteral("发给 <b>Ann</b>"));
        w.clock.advance(300);
        QCOMPARE(w.root.findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("¥10.00"));
        QCOMPARE(w.root.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("确认支付"));
        auto *subtitle = w.root.findChild<QLabel *>(QStringLiteral("subtitle"));
        // text() returns the tags under any format; the plain format is what makes them show
        // literally instead of turning "Ann" bold.
        QCOMPARE(subtitle->textFormat(), Qt::PlainText);
        QCOMPARE(subtitle->text(), QStringLiteral("发给 <b>Ann</b>"));
        QVERIFY(!answer.isReady());
    }

    // Digits typed on the keypad, deletes between; the sixth completes once.
    void typing_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("digits");
        // The answer is a string: as a number, 001234 would shrink to 1234.
        QTest::newRow("leading zeros") << QStringList{"0", "0", "1", "2", "3", "4"} << "001234";
        QTest::newRow("delete on empty") << QStringList{"delete", "9", "8", "7", "6", "5", "4"} << "987654";
        // 12345 loses its 5 to the delete, leaving 1234; then 6 and 7 make 123467.
        QTest::newRow("five, delete, two") << QStringList{"1", "2", "3", "4", "5", "delete", "6", "7"} << "123467";
        // The sixth 1 completes; the 2 and the delete after it must neither change the answer nor
        // complete again.
        QTest::newRow("keys after the sixth") << QStringList{"1", "1", "1", "1", "1", "1", "2", "delete"} << "111111";
    }
    void typing() {
        QFETCH(QStringList, keys);
        QFETCH(QString, digits);
        PayDialogWindow w;
        auto answer = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认转账"), QString());
        w.clock.advance(300);
        // Becomes null by itself once the widget is destroyed, which the loop and the last check
        // rely on.
        QPointer<PayPasswordInput> input = w.input();
        int completions = 0;
        // The dialog's own handler is kept and called from the counting one; without that call the
        // answer would never become ready.
        auto forward = input->onCompleted;
        input->onCompleted = [&](const QString &d) {
            ++completions;
            forward(d);
        };
        for (const QString &k : keys) {
            if (input) w.click(k);
        }
        QVERIFY(answer.isReady());
        QCOMPARE(answer.result(), std::optional<QString>(digits));
        QCOMPARE(completions, 1);
        // Presses that change nothing count too: "keys after the sixth" expects 8 ticks for its 8
        // keys.
        QCOMPARE(HapticFeedback::count(HapticFeedback::lightImpact), int(keys.size())); // every press ticks
        w.clock.advance(300);
        // Advancing the fake clock does not run deleteLater(), so pending deletions are delivered
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!input); // the digits left with the sheet
    }

    void deleteOnEmptyOnlyTicks() {
        PayDialogWindow w;
        auto answer = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认转账"), QString());
        w.clock.advance(300);
        w.click(QStringLiteral("delete"));
        QCOMPARE(w.input()->typedCount(), 0);
        QCOMPARE(w.input()->boxes()->filled(), 0);
        QCOMPARE(HapticFeedback::count(HapticFeedback::lightImpact), 1);
        w.type(QStringLiteral("12"));
        QCOMPARE(w.input()->boxes()->filled(), 2);
        QVERIFY(!answer.isReady());
    }

    // Every way of closing before the sixth digit answers nothing.
    void dismissals_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cross") << "cross";
        QTest::newRow("barrier") << "barrier";
        QTest::newRow("escape") << "escape";
        QTest::newRow("drag down") << "drag";
    }
    void dismissals() {
        QFETCH(QString, how);
        PayDialogWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.root));
        auto answer = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认提现"), QString());
        w.clock.advance(300);
        // One digit short of completing, so the answer can only come from the dismissal.
        w.type(QStringLiteral("12345"));
        auto *input = w.input();
        auto *route = ui::ModalRoute::of(input);
        if (how == QLatin1String("cross")) {
            QTest::mouseClick(static_cast<QAbstractButton *>(input->closeButton()), Qt::LeftButton);
        } else if (how == QLatin1String("barrier")) {
            // Halfway across the 800 px window and 5 px from the top, to hit the barrier above the
            // sheet.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(400, 5));
        } else if (how == QLatin1String("escape")) {
            // Sent straight to the route, so the result does not depend on which widget has the
            // focus.
            QTest::keyClick(route, Qt::Key_Escape);
        } else {
            // The drag starts on the amount label, away from the keypad's buttons, and goes down
            // by the input's whole height.
            auto *amount = w.root.findChild<QLabel *>(QStringLiteral("amount"));
            const QPoint grip = amount->rect().center();
            test::dragWith(amount, grip, grip + QPoint(0, input->height()));
        }
        QVERIFY(answer.isReady());
        // Ready but empty: a dismissal resolves the answer without digits, unlike a dialog that is
        // still waiting.
        QVERIFY(!answer.result());
    }

    // The physical keyboard is not read.
    void physicalKeysAreIgnored() {
        PayDialogWindow w;
        auto answer = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认支付"), QString());
        w.clock.advance(300);
        QTest::keyClicks(w.input(), QStringLiteral("123456"));
        // Six digits go to the input and six to its route, enough for either to complete the
        // dialog if it read them.
        QTest::keyClicks(ui::ModalRoute::of(w.input()), QStringLiteral("123456"));
        QCOMPARE(w.input()->typedCount(), 0);
        QVERIFY(!answer.isReady());
    }

    // A new dialog starts empty.
    void eachDialogStartsEmpty() {
        PayDialogWindow w;
        auto first = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认支付"), QString());
        w.clock.advance(300);
        w.type(QStringLiteral("111"));
        QTest::mouseClick(static_cast<QAbstractButton *>(w.input()->closeButton()), Qt::LeftButton);
        w.clock.advance(300);
        // The first input must be destroyed before the second opens, since input() searches by
        // name and could find the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto second = showPayPasswordDialog(w.page, QStringLiteral("¥1.00"), QStringLiteral("确认支付"), QString());
        w.clock.advance(300);
        QCOMPARE(w.input()->typedCount(), 0);
        w.type(QStringLiteral("222222"));
        // Had the 111 survived, the third 2 would have completed the entry as 111222.
        QCOMPARE(second.result(), std::optional<QString>(QStringLiteral("222222")));
    }
};

LIRUNE_TEST_MAIN(PayPasswordDialogTest)
#include "pay_password_dialog_test.moc"
