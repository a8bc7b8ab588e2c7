// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/json/json.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/models/wallet_methods.h"
#include "features/wallet/pages/withdraw_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/utils/withdraw_method_config.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pay_password_input.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "wallet_page_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace lirune;
using namespace lirune::test;

namespace {

// The fields cover the cases the form has to handle: a card number with a length limit, a field
// with only key and label (text and required by default), an optional one, and a choice from a
// list.
const char *kBankFields = R"([{"key":"card","label":"银行卡号","type":"bankCard","hint":"请输入卡号","maxLength":19},
  {"key":"holder","label":"持卡人"},
  {"key":"note","label":"备注","required":false},
  {"key":"bank","label":"开户行","type":"select","options":["工商银行","建设银行"]}])";

// Adds withdraw methods to the fake ledger and drives the page as a user would. Time runs on two
// tracks: qWaitFor turns the real event loop, while the rig's clock moves only when a helper or
// test advances it.
struct WithdrawRig : WalletPageRig {
    // The fields go in as a string that holds JSON, not as a nested array, because the page parses
    // that text itself. Limits are in whole yuan, so 10 and 50000 become 1000 and 5000000 cents;
    // fee is a percentage, and status 1 means enabled. Methods must be added before the page is
    // opened to be in the list it loads.
    void addMethod(qint64 id, const QString &name, int status, const QString &fields, double fee = 0) {
        Json m = Json::object();
        m["id"] = id;
        m["name"] = name.toStdString();
        m["fields"] = fields.toStdString();
        m["min_amount"] = 10;
        m["max_amount"] = 50000;
        m["fee"] = fee;
        m["status"] = status;
        f.ledger().withdrawMethods.push_back(m);
    }
    WithdrawPage *open() {
        auto *page = new WithdrawPage(wallet, f.alice_);
        (void)nav->push(page, ui::PageKind::none);
        return page;
    }
    // Finds the input by object name and skips hidden ones, so an input that is no longer on show
    // is not typed into. The cast relies on that name being used for this type alone. Returns null
    // while none is visible.
    PayPasswordInput *payInput() {
        for (QWidget *w : root.findChildren<QWidget *>(QStringLiteral("payPasswordInput")))
            if (w->isVisible()) return static_cast<PayPasswordInput *>(w);
        return nullptr;
    }
    bool typePin(const QString &digits) {
        // The input does not appear at once, so each poll moves the clock by 50 until it does, for
        // at most 3 seconds of real time.
        if (!QTest::qWaitFor([&] { clock.advance(50); return payInput() != nullptr; }, 3000)) return false;
        // A click may close and delete the input. The guarded pointer then turns null, and the
        // next digit returns false instead of touching a deleted widget. Closing on the last digit
        // still counts as success, as no further check follows.
        QPointer<PayPasswordInput> input(payInput());
        for (QChar d : digits) {
            if (!input) return false;
            QWidget *key = input->keypad()->key(QString(d));
            if (!key) return false;
            QTest::mouseClick(key, Qt::LeftButton);
        }
        return true;
    }
    // Looks at the current text before moving the clock, so a message already on show is not
    // pushed past its time. Each miss advances 500 to let timed messages change.
    bool messageShown(const QString &text) {
        return QTest::qWaitFor([&] {
            if (ui::MessageBar::currentText(&root) == text) return true;
            clock.advance(500);
            return false;
        }, 5000);
    }
    // Counts from the start of the server, so later checks in a test compare running totals, such
    // as 1 and then 2 password checks.
    int posts(const QString &path) const { return f.be.server.requestCount(path, "POST"); }
};

// A ready-made method for the tests that need no page or server. Its limits of 1000 and 5000000
// cents are ¥10 and ¥50000.
WithdrawMethod methodWith(const QString &fields) {
    WithdrawMethod m;
    m.id = 7;
    m.name = QStringLiteral("Bank");
    m.fields = fields;
    m.minAmount = Money::fromCents(1000);
    m.maxAmount = Money::fromCents(5000000);
    return m;
}

} // namespace

class WithdrawPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A "fields" text that is not a JSON array of good field objects gives no fields at all.
    void fieldsText_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("empty array") << "[]" << QStringList{};
        QTest::newRow("not JSON") << "card,holder" << QStringList{};
        QTest::newRow("an object") << R"({"key":"a"})" << QStringList{};
        // One bad element discards the whole list, so the good field "a" is lost too. A form with
        // some fields silently left out would be worse than one with none.
        QTest::newRow("one element not an object") << R"([{"key":"a"},"b"])" << QStringList{};
        QTest::newRow("required of the wrong kind") << R"([{"key":"a"},{"key":"b","required":"yes"}])" << QStringList{};
        QTest::newRow("options not texts") << R"([{"key":"a","type":"select","options":[1,2]}])" << QStringList{};
        QTest::newRow("label a number") << R"([{"key":"a","label":5}])" << QStringList{};
        QTest::newRow("well formed") << QString::fromUtf8(kBankFields) << QStringList{"card", "holder", "note", "bank"};
    }
    void fieldsText() {
        QFETCH(QString, fields);
        QStringList keys;
        for (const FormFieldConfig &f : WithdrawMethodConfig::parseFields(fields)) keys << f.key;
        QTEST(keys, "keys");
    }

    void fieldDefaultsAndTypes() {
        // Field "a" has nothing but a key and so shows the defaults: required, and plain text.
        const auto fields = WithdrawMethodConfig::parseFields(
            QStringLiteral(R"([{"key":"a"},{"key":"b","type":"Phone","required":false},{"key":"c","type":"idCard"},
                               {"key":"d","type":"phone"},{"key":"e","type":"select"}])"));
        QCOMPARE(fields.size(), 5);
        QVERIFY(fields[0].required);
        QCOMPARE(fields[0].type, FormFieldType::text);
        QCOMPARE(fields[1].type, FormFieldType::text); // letter case matters
        QVERIFY(!fields[1].required);
        // The ID card filter drops the hyphen and keeps x and X in the case they were typed.
        QCOMPARE(fields[2].filtered(QStringLiteral("11010519-49123x9X")), QStringLiteral("1101051949123x9X"));
        // Spaces go first, then the number is cut to 11 digits: the 13 digits typed lose the final
        // 99. Cutting before removing spaces would lose real digits.
        QCOMPARE(fields[3].filtered(QStringLiteral("138 0013 8000 99")), QStringLiteral("13800138000"));
        QCOMPARE(fields[0].validate(QString()), std::optional<QString>(QStringLiteral("请输入")));
        // An empty select asks the user to choose, where a text field asks for input.
        QCOMPARE(fields[4].validate(QString()), std::optional<QString>(QStringLiteral("请选择")));
        // Text is not trimmed before the check, so a single blank satisfies a required field.
        QVERIFY(!fields[0].validate(QStringLiteral(" ")));
    }

    void methodConfig_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon"); // "-" for none
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("expectedIcon");
        QTest::addColumn<QString>("description");
        QTest::newRow("no fee") << "Bank" << "bank" << 0.0 << "bank" << "免手续费";
        QTest::newRow("whole fee keeps a fraction") << "Bank" << "bank" << 1.0 << "bank" << "手续费 1.0%";
        // With no icon set, "bank" is derived from the name "Bank", as in the last row.
        QTest::newRow("half percent") << "Bank" << "-" << 0.5 << "bank" << "手续费 0.5%";
        QTest::newRow("icon from the name") << "Alipay" << "-" << 0.6 << "alipay" << "手续费 0.6%";
    }
    void methodConfig() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(double, fee);
        WithdrawMethod m = methodWith(QStringLiteral("[]"));
        m.name = name;
        // For "-" the icon keeps its default, which is the case where the name decides.
        if (icon != QStringLiteral("-")) m.icon = icon;
        m.fee = fee;
        m.status = 0;
        const WithdrawMethodConfig c = WithdrawMethodConfig::from(m);
        QTEST(c.icon, "expectedIcon");
        QTEST(*c.description, "description");
        QVERIFY(!c.isEnabled);
        // The config holds its id as text, so this checks that the number 7 survives the round
        // trip.
        QCOMPARE(c.numericId(), 7);
        QCOMPARE(c.limitsText(), QStringLiteral("单笔限额：¥10 - ¥50000"));
    }

    // Limits in cents, both ends included; required fields must hold text.
    void canSubmit_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("ok");
        QTest::newRow("the minimum") << 1000LL << "张三" << true;
        QTest::newRow("a cent below") << 999LL << "张三" << false;
        QTest::newRow("the maximum") << 5000000LL << "张三" << true;
        QTest::newRow("a cent above") << 5000001LL << "张三" << false;
        QTest::newRow("zero") << 0LL << "张三" << false;
        // 2000 cents lies well within the limits, so the holder alone decides this row and the
        // next.
        QTest::newRow("required field empty") << 2000LL << "" << false;
        QTest::newRow("blanks count as filled") << 2000LL << " " << true;
    }
    void canSubmit() {
        QFETCH(qint64, cents);
        QFETCH(QString, holder);
        const auto c = WithdrawMethodConfig::from(
            methodWith(QStringLiteral(R"([{"key":"holder","label":"持卡人"},{"key":"note","required":false}])")));
        // The optional note is missing from the map altogether, which must not block the request.
        QTEST(c.canSubmit(Money::fromCents(cents), {{QStringLiteral("holder"), holder}}), "ok");
    }

    // The first enabled method is chosen; switching methods clears the form
    // and keeps the amount; a wrong pay password files nothing; the right one
    // is verified, then sent with the request, and the wallet reloads.
    void withdrawFlow() {
        WithdrawRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 12340);
        // The disabled method comes first, so taking the first entry without looking at its status
        // would fail the check for id 2.
        r.addMethod(1, QStringLiteral("停用渠道"), 0, QStringLiteral("[]"));
        r.addMethod(2, QStringLiteral("银行卡"), 1, QString::fromUtf8(kBankFields), 1);
        r.addMethod(3, QStringLiteral("Alipay"), 1, QStringLiteral("not json"));
        // The load is started but not awaited. The later wait for state().wallet is what
        // guarantees a balance before the withdraw-all button is clicked.
        auto load = r.wallet->loadWallet();
        WithdrawPage *page = r.open();
        QVERIFY(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 5000));
        QCOMPARE(page->selectedMethod()->id, QStringLiteral("2"));
        QCOMPARE(page->limitsText(), QStringLiteral("单笔限额：¥10 - ¥50000"));
        QVERIFY(QTest::qWaitFor([&] { return r.wallet->state().wallet.has_value(); }, 5000));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("withdrawAll")), Qt::LeftButton);
        QCOMPARE(page->amountField()->text(), QStringLiteral("123.40"));
        // The amount is valid, but the required card, holder and bank are still empty.
        QVERIFY(!page->submitButton()->isEnabled());
        // Typed as key events so that the field's filter runs: 19 characters with three blanks
        // leave 16 digits.
        QTest::keyClicks(page->fieldEdit(QStringLiteral("card")), QStringLiteral("6222 0212 3456 7890"));
        QCOMPARE(page->fieldEdit(QStringLiteral("card"))->text(), QStringLiteral("6222021234567890"));
        page->fieldEdit(QStringLiteral("holder"))->insert(QStringLiteral("张三"));
        QVERIFY(!page->submitButton()->isEnabled()); // the bank is still to be chosen
        page->chooseOption(QStringLiteral("bank"), QStringLiteral("建设银行"));
        QVERIFY(page->submitButton()->isEnabled());
        QCOMPARE(page->submitButton()->text(), QStringLiteral("提现 ¥123.40"));
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("withdraw_page"));

        // Another method: the form empties, the amount stays; a malformed form means no fields.
        page->_selectMethod(page->methods()[2]);
        QVERIFY(!page->fieldEdit(QStringLiteral("card")));
        QCOMPARE(page->amountField()->text(), QStringLiteral("123.40"));
        QVERIFY(page->submitButton()->isEnabled());
        page->_selectMethod(page->methods()[1]);
        // Coming back does not restore what was typed before, so the form has to be filled in
        // again below.
        QCOMPARE(page->fieldEdit(QStringLiteral("holder"))->text(), QString());
        page->fieldEdit(QStringLiteral("card"))->insert(QStringLiteral("6222021234567890"));
        page->fieldEdit(QStringLiteral("holder"))->insert(QStringLiteral("张三"));
        page->chooseOption(QStringLiteral("bank"), QStringLiteral("建设银行"));
        // The 1% fee is charged on top of the amount. ¥100 needs ¥101 and fits the balance of
        // ¥123.40, whereas withdrawing all of it would not.
        page->amountField()->setText(QStringLiteral("100"));

        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(r.typePin(QStringLiteral("999999")));
        QVERIFY(r.messageShown(QStringLiteral("支付密码错误")));
        QCOMPARE(r.posts(QStringLiteral("/wallet/verify-password")), 1);
        // The password is checked by a request of its own, and a failed check stops the flow
        // before the withdraw request.
        QCOMPARE(r.posts(QStringLiteral("/wallet/withdraw")), 0);

        // The wallet has been loaded before, so only the increase from this count tells whether
        // the withdrawal caused a reload.
        const int walletLoads = r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET");
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(r.typePin(QString::fromLatin1(WalletFixture::kPayPassword)));
        QVERIFY(QTest::qWaitFor([&] { return r.root.findChild<QWidget *>(QStringLiteral("withdrawSuccess")); }, 5000));
        QCOMPARE(r.posts(QStringLiteral("/wallet/verify-password")), 2);
        QCOMPARE(r.posts(QStringLiteral("/wallet/withdraw")), 1);
        const auto verify = r.f.be.server.lastRequest(QStringLiteral("/wallet/verify-password"));
        const auto withdraw = r.f.be.server.lastRequest(QStringLiteral("/wallet/withdraw"));
        // The index gives the order in which the server received the requests.
        QVERIFY(verify->index < withdraw->index);
        const Json body = Json::parse(withdraw->body.toStdString());
        QCOMPARE(body["method_id"], Json(2));
        QCOMPARE(body["pay_password"], Json(WalletFixture::kPayPassword));
        // The form data is a string of JSON and is compared as text, so key order matters: it
        // follows the field order. The unfilled optional note is sent as an empty text, not left
        // out.
        QCOMPARE(QString::fromStdString(body["form_data"].get<std::string>()),
                 QStringLiteral(R"({"card":"6222021234567890","holder":"张三","note":"","bank":"建设银行"})"));
        QVERIFY(QTest::qWaitFor(
            [&] { return r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET") == walletLoads + 1; }, 5000));
        // 12340 less 10000 for the amount and 100 for the 1% fee leaves 2240 cents.
        QCOMPARE(r.f.balance(r.f.alice), 12340 - 10000 - 100);
        QCOMPARE(r.root.findChild<QLabel *>(QStringLiteral("withdrawSuccessLine"))->text(), QStringLiteral("预计手续费 1.0%"));
        // Moves the clock on and then lets the event loop run, so that the picture shows the
        // dialog after its timed changes.
        r.clock.advance(400);
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("withdraw_success_dialog"));
    }

    // A refused request shows the server's message and reloads nothing.
    void refusedRequestKeepsEverything() {
        WithdrawRig r;
        QVERIFY(r.start());
        // The balance is ¥20 and the request ¥30. That is above the ¥10 minimum, so the page lets
        // it through and the refusal has to come from the server.
        r.f.fund(r.f.alice, 2000);
        r.addMethod(4, QStringLiteral("微信"), 1, QStringLiteral("[]"));
        WithdrawPage *page = r.open();
        QVERIFY(QTest::qWaitFor([&] { return page->selectedMethod().has_value(); }, 5000));
        QTest::keyClicks(page->amountField(), QStringLiteral("30"));
        const int walletLoads = r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET");
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(r.typePin(QString::fromLatin1(WalletFixture::kPayPassword)));
        QVERIFY(r.messageShown(QStringLiteral("余额不足")));
        // The password was right, so the request did go out once before it was refused.
        QCOMPARE(r.posts(QStringLiteral("/wallet/withdraw")), 1);
        QCOMPARE(r.f.be.server.requestCount(QStringLiteral("/wallet"), "GET"), walletLoads);
        QCOMPARE(page->amountField()->text(), QStringLiteral("30"));
        // The amount and the enabled button remain, so the user can correct the amount and try
        // again.
        QVERIFY(page->submitButton()->isEnabled());
    }
};

LIRUNE_TEST_MAIN(WithdrawPageTest)
#include "withdraw_page_test.moc"
