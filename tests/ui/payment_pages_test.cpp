// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/pages/send_red_packet_page.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/pages/transfer_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/widgets/amount_keypad_sheet.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pay_password_input.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "wallet_page_rig.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lirune;
using namespace lirune::test;

namespace {

// A window with a navigator, the backend, and alice's wallet state. The page
// under test is pushed over an empty first page; its result lands in `result`.
struct PaymentRig : WalletPageRig {
    // Unset until the pushed page is popped. A page left without a result still sets it, to an
    // invalid QVariant, so has_value() means "the page is gone" and isValid() means "it returned
    // something".
    std::optional<QVariant> result;

    bool start() { return WalletPageRig::start(760); }
    // The continuation captures this rig and writes its member when the page pops, so the rig has
    // to stay in place and outlive the route.
    template <typename Page>
    Page *push(Page *page) {
        nav->push(page, ui::PageKind::none).then([this](const QVariant &v) { result = v; });
        return page;
    }
    // The wallet loaded (the page asks for it when first shown).
    bool walletLoaded() {
        // Both halves are needed: a wallet can be present while a reload is still running, and a
        // check made then could read figures about to change.
        return QTest::qWaitFor([&] { return wallet->state().wallet.has_value() && !wallet->state().isLoading; }, 5000);
    }

    // Searches the whole window by object name and takes the first match that is visible, so a
    // closed sheet that is hidden but not yet deleted counts as gone. The cast is unchecked: T has
    // to be the real class of the widget with that name.
    template <typename T = QWidget>
    T *visible(const QString &name) const {
        for (QWidget *w : root.findChildren<QWidget *>(name))
            if (w->isVisible()) return static_cast<T *>(w);
        return nullptr;
    }
    // Sends a real press and release to the middle of the widget instead of calling its click
    // handler, so the widget's own event handling takes part.
    void click(QWidget *w) { QTest::mouseClick(static_cast<QAbstractButton *>(w), Qt::LeftButton); }
    // Types keys on the open amount sheet ("<" deletes), then confirms.
    bool typeAmount(QWidget *row, const QString &keys, bool confirm = true) {
        // The sheet is looked up right after the click with no wait in between, so it has to exist
        // as soon as the row has handled the mouse event. The result is false if none opened.
        click(row);
        auto *sheet = visible<AmountKeypadSheet>(QStringLiteral("amountKeypadSheet"));
        if (!sheet) return false;
        // Keys go in one at a time, after whatever text the sheet opened with. On a sheet holding
        // "12.", the keys "<<<0." first empty it and then leave "0.".
        for (QChar k : keys)
            click(sheet->keypad()->key(k == QLatin1Char('<') ? QStringLiteral("delete") : QString(k)));
        click(confirm ? sheet->confirmButton() : sheet->cancelButton());
        // Waits until the sheet is out of sight; otherwise the next typeAmount could find the old
        // sheet and type into it.
        return QTest::qWaitFor([&] { return !visible(QStringLiteral("amountKeypadSheet")); }, 3000);
    }
    // Dialogs fade in on the clock.
    QWidget *dialogShown() {
        // This is not a plain query: each call moves the fake clock on by 400 ms. Polled inside
        // qWaitFor it therefore drives the fade itself, both when a test waits for a dialog to
        // appear and when it waits for one to go.
        clock.advance(400);
        return visible(QStringLiteral("confirmDialog"));
    }
    // Null while no pay sheet is visible.
    PayPasswordInput *payInput() const { return visible<PayPasswordInput>(QStringLiteral("payPasswordInput")); }
    // The wallet checks run before the sheet opens, so it may come some time after the button
    // press. typePin and label use payInput() without a null check, so tests wait here first.
    bool waitPaySheet() { return QTest::qWaitFor([&] { return payInput() != nullptr; }, 3000); }
    // The input is looked up again for each digit, so the sheet has to stay visible until the last
    // one is pressed. A full password submits itself: no test presses a confirm button after
    // typing it.
    void typePin(const QString &digits) {
        for (QChar d : digits) click(payInput()->keypad()->key(QString(d)));
    }
    // Finds the label at any depth below the widget and reads it directly; a wrong name is a null
    // dereference, not a failed comparison.
    QString label(QWidget *in, const char *name) const {
        return in->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // Empty when no message is showing, which the tests compare with QString().
    QString bar() { return ui::MessageBar::currentText(&root); }
    // A body that is missing or not JSON gives an empty object, so the comparisons that follow
    // fail on default values instead of crashing.
    QJsonObject lastBody(const QString &path) const {
        return QJsonDocument::fromJson(f.lastBody(path)).object();
    }
    // Counts POST requests that reached the server, refused ones included.
    int sends(const QString &path) const { return f.be.server.requestCount(path, "POST"); }
};

// These two paths pick the requests that the tests count, delay and read back, so they have to
// match the routes the pages post to; with a wrong path the "nothing was sent" checks would pass
// for no reason.
const QString kRedPacketSend = QStringLiteral("/wallet/red-packet/send");
const QString kTransferSend = QStringLiteral("/wallet/transfer/send");

} // namespace

// Runs the red packet and transfer pages against a test backend, through the same clicks and key
// presses a user makes. Each test body builds its own PaymentRig, so request counts, balances and
// the message bar start afresh. Amounts are typed as yuan text, kept in cents by the wallet and
// sent to the server as yuan numbers: "12.5" is 1250 cents and goes out as 12.5.
class PaymentPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keypad sheet edits a copy: cancel keeps the page's amount, confirm
    // writes the text as typed ("12." shows 12.00 on the button).
    void amountSheetWritesBackOnlyOnConfirm() {
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 5000);
        auto *page = r.push(new SendRedPacketPage(r.f.privateChat, QStringLiteral("Bob"), std::nullopt, false, r.wallet));
        QVERIFY(r.walletLoaded());
        // With no amount yet the button carries its prompt instead of a sum, and is off.
        QCOMPARE(page->sendButton()->text(), QStringLiteral("塞钱进红包"));
        QVERIFY(!page->sendButton()->isEnabled());
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("12.")));
        QCOMPARE(page->amountRow()->amountText(), QStringLiteral("12."));
        // The unfinished "12." already counts as 1200 cents, so the button shows two decimals
        // while the row keeps the text as typed.
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发 ¥12.00 红包"));
        QVERIFY(page->sendButton()->isEnabled());
        // Reopened from the page's text; typing then cancelling changes nothing.
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("5"), false));
        // The sheet held "12.5" when it was cancelled; that copy is dropped and the page still has
        // "12.".
        QCOMPARE(page->amountRow()->amountText(), QStringLiteral("12."));
        // Deleting back to "0." confirms an amount of 0: the button is off again.
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("<<<0.")));
        // Three deletes empty "12." and the two new keys give "0.". The text is written back as it
        // stands even though its value is 0.
        QCOMPARE(page->amountRow()->amountText(), QStringLiteral("0."));
        QVERIFY(!page->sendButton()->isEnabled());
        QCOMPARE(page->sendButton()->text(), QStringLiteral("塞钱进红包"));
        // Asked without a method, so a request of any kind to this path would fail the test.
        QCOMPARE(r.f.be.server.requestCount(kRedPacketSend), 0);
    }

    // What goes out: the typed amount is the whole sum for both kinds, a
    // private chat sends one normal share whatever the hidden kind holds.
    void redPacketRequest_data() {
        // The first four columns are inputs, the last four what the pay sheet and the request have
        // to show for them.
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("count");     // typed into the count field (groups)
        QTest::addColumn<bool>("normalChip");   // pick "普通"
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("sentCount");
        QTest::addColumn<QString>("sentGreeting");
        // A private chat has no count field and no kind chips, so the count and normalChip columns
        // are not read for this row.
        QTest::newRow("private") << false << "" << false << "新年快乐" << "发给 Bob" << "normal" << 1 << "新年快乐";
        // An empty greeting is replaced by the default one, and five shares are sent as a count
        // beside the whole sum.
        QTest::newRow("group lucky") << true << "5" << false << "" << "5个红包" << "lucky" << 5 << "恭喜发财，大吉大利";
        QTest::newRow("group normal") << true << "5" << true << "hi" << "5个红包" << "normal" << 5 << "hi";
        // An empty count stands for 1, unlike a typed "0", which redPacketRefusals shows being
        // turned down.
        QTest::newRow("group empty count") << true << "" << false << "hi" << "1个红包" << "lucky" << 1 << "hi";
    }
    void redPacketRequest() {
        QFETCH(bool, group);
        QFETCH(QString, count);
        QFETCH(bool, normalChip);
        QFETCH(QString, greeting);
        QFETCH(QString, subtitle);
        QFETCH(QString, type);
        QFETCH(int, sentCount);
        QFETCH(QString, sentGreeting);
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 1000); // exactly the amount: the balance check passes
        const QString chat = group ? r.f.group : r.f.privateChat;
        auto *page = r.push(new SendRedPacketPage(chat, group ? QStringLiteral("Team") : QStringLiteral("Bob"),
                                                  std::nullopt, group, r.wallet));
        QVERIFY(r.walletLoaded());
        QCOMPARE(page->header()->title(), group ? QStringLiteral("发群红包") : QStringLiteral("发红包"));
        QCOMPARE(r.label(page->band(), "payeeLabel"), group ? QStringLiteral("群红包") : QStringLiteral("发给"));
        QCOMPARE(page->band()->balanceText(), QStringLiteral("余额 ¥10.00"));
        // In a private chat the count field and the chips are null, not just hidden, which is why
        // the block below touches them for groups alone.
        QCOMPARE(page->countField() != nullptr, group);
        QCOMPARE(page->luckyChip() != nullptr, group);
        if (group) {
            // A group page starts on the lucky kind, so the rows that do not click the normal chip
            // expect "lucky".
            QVERIFY(page->isLucky());
            QCOMPARE(page->luckyChip()->property("selected").toBool(), true);
            page->countField()->setText(count);
            if (normalChip) r.click(page->normalChip());
            // The chips exclude each other; the selected property is what shows which one is on.
            QCOMPARE(page->normalChip()->property("selected").toBool(), normalChip);
        }
        page->greetingField()->setText(greeting);
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("10")));
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发 ¥10.00 红包"));
        r.click(page->sendButton());
        // Nothing has been sent yet: the request needs the password, so the sheet with title, sum
        // and subtitle comes first.
        QVERIFY(r.waitPaySheet());
        QCOMPARE(r.label(r.payInput(), "title"), QStringLiteral("确认支付"));
        QCOMPARE(r.label(r.payInput(), "amount"), QStringLiteral("¥10.00"));
        QCOMPARE(r.label(r.payInput(), "subtitle"), subtitle);
        r.typePin(QString::fromLatin1(WalletFixture::kPayPassword));
        // The result arrives when the page pops itself after the server's answer, so by then the
        // request body is complete and can be read.
        QVERIFY(QTest::qWaitFor([&] { return r.result.has_value(); }, 5000));

        const QJsonObject body = r.lastBody(kRedPacketSend);
        QCOMPARE(body.value("chat_id").toString(), chat);
        QCOMPARE(body.value("type").toString(), type);
        // Yuan, and the whole sum: with five shares it is still 10.0, neither 2.0 a share nor 1000
        // cents.
        QCOMPARE(body.value("total_amount").toDouble(), 10.0);
        QCOMPARE(body.value("total_count").toInt(), sentCount);
        QCOMPARE(body.value("message").toString(), sentGreeting);
        QCOMPARE(r.sends(kRedPacketSend), 1);
        // The server took 1000 cents from the 1000 funded, so the sum was charged once and not
        // once per share.
        QCOMPARE(r.f.balance(r.f.alice), 0);
        QVERIFY(r.result->canConvert<RedPacketInfo>());
        const RedPacketInfo info = r.result->value<RedPacketInfo>();
        QCOMPARE(info.totalAmount.cents, 1000);
        // The cast is there because QCOMPARE needs both sides to have the same type.
        QCOMPARE(info.totalCount, qint64(sentCount));
        // Back to the empty first page alone.
        QCOMPARE(r.nav->depth(), 1);
    }

    // Each check stops the send with its text, in the page's order; nothing
    // reaches the server and the page keeps its inputs.
    void redPacketRefusals_data() {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero count") << qint64(5000) << "10" << "0" << "请输入红包个数";
        // "10" is 1000 cents against a balance of 999, the smallest possible shortfall.
        QTest::newRow("short by a cent") << qint64(999) << "10" << "3" << "余额不足";
        // Both checks would fail here, 0 shares and 0 balance; the text shows that the count is
        // looked at first.
        QTest::newRow("count checked before balance") << qint64(0) << "10" << "0" << "请输入红包个数";
    }
    void redPacketRefusals() {
        QFETCH(qint64, balance);
        QFETCH(QString, amount);
        QFETCH(QString, count);
        QFETCH(QString, text);
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, balance);
        auto *page = r.push(new SendRedPacketPage(r.f.group, QStringLiteral("Team"), std::nullopt, true, r.wallet));
        QVERIFY(r.walletLoaded());
        page->countField()->setText(count);
        QVERIFY(r.typeAmount(page->amountRow(), amount));
        // Lets queued events run before the send method is called directly. Calling it instead of
        // clicking reaches the checks whatever state the button is in, and the message is compared
        // at once because a refusal happens before the method first waits.
        QTest::qWait(0);
        (void)page->_sendRedPacket();
        QCOMPARE(r.bar(), text);
        QVERIFY(!r.payInput());
        QCOMPARE(r.sends(kRedPacketSend), 0);
        QCOMPARE(page->countField()->text(), count);
        QCOMPARE(page->amountRow()->amountText(), amount);
        // Two pages on the stack: the refused send has not closed this one.
        QCOMPARE(r.nav->depth(), 2);
    }

    // No pay password yet: the set-password question comes before any pay
    // sheet; "取消" leaves the page as it was, "去设置" opens the first-time page.
    void missingPayPasswordAsksToSetOne() {
        PaymentRig r;
        QVERIFY(r.start());
        // The balance is written straight to the account instead of through fund(), because this
        // account needs money but no password. The 5000 cents cover the 3 yuan typed below, so the
        // balance check cannot be what stops the transfer.
        r.f.account(r.f.alice).balanceCents = 5000; // no pay password
        auto *page = r.push(new TransferPage(QString::number(r.f.bob.id), QStringLiteral("Bob"), std::nullopt, r.wallet));
        QVERIFY(r.walletLoaded());
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("3")));
        r.click(page->transferButton());
        // Each poll advances the clock through dialogShown(), which brings the dialog in.
        QVERIFY(QTest::qWaitFor([&] { return r.dialogShown() != nullptr; }, 3000));
        QWidget *dialog = r.dialogShown();
        QVERIFY(!r.payInput());
        // Title and message are separate labels, so all texts are collected and each one is looked
        // for, whatever their order.
        const QStringList texts = [&] {
            QStringList out;
            for (auto *l : dialog->findChildren<QLabel *>()) out << l->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("未设置支付密码")));
        QVERIFY(texts.contains(QStringLiteral("请先设置支付密码后再转账")));
        r.click(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        // The same helper drives the fade-out, so this loop ends once the dialog has left the
        // screen.
        QVERIFY(QTest::qWaitFor([&] { return !r.dialogShown(); }, 3000));
        QCOMPARE(r.nav->depth(), 2);
        QCOMPARE(page->amountRow()->amountText(), QStringLiteral("3"));

        // Cancelling is not remembered: the next press asks the same question again.
        r.click(page->transferButton());
        QVERIFY(QTest::qWaitFor([&] { return r.dialogShown() != nullptr; }, 3000));
        r.click(r.dialogShown()->findChild<QPushButton *>(QStringLiteral("confirmButton")));
        // Depth 3 is the empty first page, the transfer page and the set-password page on top of
        // it. The dialog has to be gone as well, or the keypad clicks below could land on it.
        QVERIFY(QTest::qWaitFor([&] { return !r.dialogShown() && r.nav->depth() == 3; }, 3000));
        // Null if some other page was opened, which the next check turns into a failure.
        auto *setPage = dynamic_cast<SetPayPasswordPage *>(r.nav->topPage());
        QVERIFY(setPage);
        QCOMPARE(setPage->step(), 1); // first-time mode
        // Taken before the password is set, so that the reloads counted later are those that
        // follow it and not the first load of the page.
        const int loadsBefore = r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET");
        // Twelve digits in one go: the six of the new password and the same six to confirm it.
        for (QChar d : QStringLiteral("246810246810"))
            QTest::mouseClick(static_cast<QAbstractButton *>(setPage->keypad()->key(QString(d))), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 2; }, 5000));
        // Back on the transfer page the wallet is read again and has its password.
        QVERIFY(QTest::qWaitFor(
            [&] { return r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET") >= loadsBefore + 2; }, 5000));
        // The count above rises when a request arrives at the server; this waits until its answer
        // is in the state.
        QVERIFY(r.walletLoaded());
        QVERIFY(r.wallet->state().wallet->hasPayPassword);
        // Setting a password does not carry on with the interrupted transfer; the user has to
        // press again.
        QCOMPARE(r.sends(kTransferSend), 0);
    }

    // An empty remark sends no remark key; the field takes 50 characters.
    void transferRequest_data() {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("hasRemark");
        QTest::newRow("no remark") << "" << false;
        // Fifty characters that take three bytes each in UTF-8, so a limit counted in bytes would
        // cut them short.
        QTest::newRow("fifty characters") << QString(50, QChar(0x8C22)) << true;
    }
    void transferRequest() {
        QFETCH(QString, remark);
        QFETCH(bool, hasRemark);
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 2000);
        auto *page = r.push(new TransferPage(QString::number(r.f.bob.id), QStringLiteral("Bob"), std::nullopt, r.wallet));
        QVERIFY(r.walletLoaded());
        QCOMPARE(page->header()->title(), QStringLiteral("转账"));
        QCOMPARE(r.label(page->band(), "payeeLabel"), QStringLiteral("转账给"));
        QCOMPARE(page->band()->balanceText(), QStringLiteral("余额 ¥20.00"));
        QCOMPARE(page->transferButton()->text(), QStringLiteral("转账"));
        QCOMPARE(page->remarkField()->maxLength(), 50);
        // One character over the limit in the long row: 50 plus "x" is cut back to 50 and the "x"
        // is lost. In the empty row the "x" fits and is cleared again below, so the field is empty
        // after having been edited.
        page->remarkField()->insert(remark + QStringLiteral("x")); // typed as one paste
        QCOMPARE(page->remarkField()->text(), remark.isEmpty() ? QStringLiteral("x") : remark);
        if (remark.isEmpty()) page->remarkField()->clear();
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("12.5")));
        // "12.5" is 1250 cents and is shown with both decimals.
        QCOMPARE(page->transferButton()->text(), QStringLiteral("转账 ¥12.50"));
        r.click(page->transferButton());
        QVERIFY(r.waitPaySheet());
        QCOMPARE(r.label(r.payInput(), "title"), QStringLiteral("确认转账"));
        QCOMPARE(r.label(r.payInput(), "subtitle"), QStringLiteral("转账给 Bob"));
        r.typePin(QString::fromLatin1(WalletFixture::kPayPassword));
        QVERIFY(QTest::qWaitFor([&] { return r.result.has_value(); }, 5000));
        const QJsonObject body = r.lastBody(kTransferSend);
        QCOMPARE(body.value("receiver_id").toString(), QString::number(r.f.bob.id));
        QCOMPARE(body.value("amount").toDouble(), 12.5);
        // Looks for the key itself: toString() gives an empty text both for a missing key and for
        // an empty remark.
        QCOMPARE(body.contains("remark"), hasRemark);
        if (hasRemark) QCOMPARE(body.value("remark").toString(), remark);
        QVERIFY(r.result->canConvert<TransferInfo>());
        QCOMPARE(r.result->value<TransferInfo>().amount.cents, 1250);
        // 2000 cents less 1250.
        QCOMPARE(r.f.balance(r.f.alice), 750);
    }

    // A dismissed pay sheet sends nothing and says nothing; a refused
    // transfer shows the server's message and keeps the page, and pressing
    // again runs the checks from the start.
    void transferDismissedThenRefusedThenRetried() {
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 2000);
        auto *page = r.push(new TransferPage(QString::number(r.f.bob.id), QStringLiteral("Bob"), std::nullopt, r.wallet));
        QVERIFY(r.walletLoaded());
        page->remarkField()->setText(QStringLiteral("午饭"));
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("8")));
        r.click(page->transferButton());
        QVERIFY(r.waitPaySheet());
        // Two digits do not complete the password, so the sheet stays open and can be closed by
        // hand.
        r.typePin(QStringLiteral("01"));
        r.click(r.payInput()->closeButton());
        QVERIFY(QTest::qWaitFor([&] { return !r.payInput(); }, 3000));
        // Gives a request sent by mistake the time to arrive before the count is taken.
        QTest::qWait(20);
        QCOMPARE(r.sends(kTransferSend), 0);
        QCOMPARE(r.bar(), QString());

        r.click(page->transferButton());
        QVERIFY(r.waitPaySheet());
        r.typePin(QStringLiteral("999999")); // wrong
        QVERIFY(QTest::qWaitFor([&] { return !r.bar().isEmpty(); }, 5000));
        // The password is judged by the server, so the refused attempt does count as one send.
        QCOMPARE(r.sends(kTransferSend), 1);
        QCOMPARE(r.bar(), QStringLiteral("支付密码错误")); // the server's message
        QCOMPARE(r.nav->depth(), 2);
        // The flag has to fall again after a refusal, or the page would stay busy and the retry
        // below could not start.
        QVERIFY(!page->isTransferring());
        QCOMPARE(page->remarkField()->text(), QStringLiteral("午饭"));
        QCOMPARE(page->amountRow()->amountText(), QStringLiteral("8"));
        QCOMPARE(r.f.balance(r.f.alice), 2000);

        // The balance went down meanwhile: the repeated press stops at the check.
        r.f.account(r.f.alice).balanceCents = 500;
        // Holds on to what the call returns while the next line polls the state for the outcome.
        auto loading = r.wallet->loadWallet();
        // Waits for the new figure itself, so the press below is checked against 500 cents and not
        // the earlier 2000.
        QVERIFY(QTest::qWaitFor([&] { return r.wallet->state().wallet->balance.cents == 500; }, 5000));
        // Removes the refusal text, so that what the bar shows next comes from the new press.
        ui::MessageBar::clear(&r.root);
        r.click(page->transferButton());
        // Compared without a wait: 500 cents are less than the 800 asked for, and this check comes
        // before the pay sheet opens.
        QCOMPARE(r.bar(), QStringLiteral("余额不足"));
        QVERIFY(!r.payInput());
    }

    // Leaving while the red packet is on its way: the answer shows nothing.
    void leavingDuringTheSendDropsTheAnswer() {
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 2000);
        auto *page = r.push(new SendRedPacketPage(r.f.privateChat, QStringLiteral("Bob"), std::nullopt, false, r.wallet));
        QVERIFY(r.walletLoaded());
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("1")));
        // Set before the password is typed, because the last digit sends the request. The delay
        // leaves a gap in which the page can be seen sending and then left.
        r.f.be.server.delayNext("POST", kRedPacketSend, 300);
        r.click(page->sendButton());
        QVERIFY(r.waitPaySheet());
        r.typePin(QString::fromLatin1(WalletFixture::kPayPassword));
        QVERIFY(QTest::qWaitFor([&] { return page->isSending(); }, 3000));
        QVERIFY(page->sendButton()->isBusy());
        QVERIFY(!page->sendButton()->isEnabled());
        r.click(page->header()->backButton());
        // Checked without a wait: the back button pops the page and delivers its result within the
        // click.
        QVERIFY(r.result.has_value());
        // The page was left and not completed, so there is no RedPacketInfo to return even though
        // the server goes on to accept the packet.
        QVERIFY(!r.result->isValid());
        // Leaving does not call the request back: the server still takes 100 of the 2000 cents.
        QVERIFY(r.f.be.server.waitUntil([&] { return r.f.balance(r.f.alice) == 1900; }));
        // The balance changes on the server before the answer reaches the client; this gives a
        // late answer the time to show a message if it were going to.
        QTest::qWait(50);
        QCOMPARE(r.bar(), QString());
    }

    // Grabs the pages for looking at. Nothing compares the images here, so this fails when a page
    // cannot be set up, not when its looks change.
    void screenshots() {
        PaymentRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 12345);
        auto *page = r.push(new SendRedPacketPage(r.f.group, QStringLiteral("Team"), std::nullopt, true, r.wallet));
        QVERIFY(r.walletLoaded());
        QVERIFY(r.typeAmount(page->amountRow(), QStringLiteral("66.6")));
        page->countField()->setText(QStringLiteral("6"));
        // Lets layout and painting catch up before the grab.
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("send_red_packet_page"));
        // Opens the sheet without a click; it stays open for the picture, which typeAmount would
        // not allow because it closes the sheet again.
        page->_showAmountInput();
        r.clock.advance(400); // the sheet rises on the clock
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("amount_keypad_sheet"));
        ui::MessageBar::clear(&r.root);

        // A second rig with its own window and backend for the other page. It is declared after
        // the first, so it is destroyed before it.
        PaymentRig t;
        QVERIFY(t.start());
        t.f.fund(t.f.alice, 2000);
        auto *tp = t.push(new TransferPage(QString::number(t.f.bob.id), QStringLiteral("Bob"), std::nullopt, t.wallet));
        QVERIFY(t.walletLoaded());
        QVERIFY(t.typeAmount(tp->amountRow(), QStringLiteral("12.5")));
        QTest::qWait(50);
        saveGrab(&t.root, QStringLiteral("transfer_page"));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
LIRUNE_TEST_MAIN(PaymentPagesTest)
#include "payment_pages_test.moc"
