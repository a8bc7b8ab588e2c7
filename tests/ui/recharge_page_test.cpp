// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/async/shared_future.h"
#include "core/json/json.h"
#include "core/services/upload_service.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/pages/recharge_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/utils/amount_input_filter.h"
#include "features/wallet/utils/recharge_account_info.h"
#include "shared/widgets/image_file_picker.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "wallet_page_rig.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lirune;
using namespace lirune::test;

namespace {

// Adds recharge methods and message handling to the wallet rig. Server answers arrive in real
// time, while message bars and dialogs move on the rig's fake clock, so the helpers here have to
// serve both.
struct RechargeRig : WalletPageRig {
    // Puts a method into the server's ledger. Call it before open(), because the page loads its
    // methods when it opens. The limits are fixed at 10 and 50000, and an empty remark leaves the
    // key out of the JSON altogether.
    void addMethod(qint64 id, const QString &name, const QString &type, const QString &accountInfo,
                   const QString &remark = {}) {
        Json m = Json::object();
        m["id"] = id;
        m["name"] = name.toStdString();
        m["type"] = type.toStdString();
        m["account_info"] = accountInfo.toStdString();
        m["min_amount"] = 10;
        m["max_amount"] = 50000;
        if (!remark.isEmpty()) m["remark"] = remark.toStdString();
        f.ledger().rechargeMethods.push_back(m);
    }
    RechargePage *open() {
        auto *page = new RechargePage(wallet, f.alice_, std::make_shared<UploadService>(f.aliceClient));
        (void)nav->push(page, ui::PageKind::none);
        return page;
    }
    // Waits up to five seconds of real time and returns false on a timeout, so callers wrap it in
    // QVERIFY.
    bool loaded(RechargePage *page) {
        return QTest::qWaitFor([&] { return !page->isLoading(); }, 5000);
    }
    QString message() { return ui::MessageBar::currentText(&root); }
    // Earlier messages make way on the fake clock.
    bool messageShown(const QString &text) {
        // Each miss moves the fake clock on by 500 ms, which lets an older message expire and the
        // next one take its place. Without that, a queued text would never come up, however long
        // the real wait.
        return QTest::qWaitFor([&] {
            if (message() == text) return true;
            clock.advance(500);
            return false;
        }, 5000);
    }
};

// Finds the button by object name, so 100 looks up rechargePreset100. The result is null for an
// amount that has no preset.
QPushButton *preset(RechargePage *page, int yuan) {
    return page->findChild<QPushButton *>(QStringLiteral("rechargePreset%1").arg(yuan));
}

} // namespace

class RechargePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The picker override is static and outlives a test, so it is cleared after each one, also
    // after a failed one.
    void cleanup() { ImageFilePicker::setPickerForTests({}); }

    // The filter keeps the longest leading part that still reads as an amount and drops everything
    // after it. So -5 gives nothing, since the first character already fails, and 1.2.3 stops at
    // the second point.
    void amountFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("third decimal dropped") << "12.345" << "12.34";
        QTest::newRow("letters into an empty field") << "abc" << "";
        QTest::newRow("letters after digits") << "12ab" << "12";
        QTest::newRow("leading zeros stay") << "0012.5" << "0012.5";
        QTest::newRow("a lone point") << "." << ".";
        QTest::newRow("a second point") << "1.2.3" << "1.2";
        QTest::newRow("no sign") << "-5" << "";
        QTest::newRow("full-width digits are not digits") << QStringLiteral("１２") << "";
        QTest::newRow("eight digits before the point") << "12345678.99" << "12345678.99";
        // The cut comes at the ninth digit, so the later point and decimals are lost as well:
        // 123456789012.99 becomes 12345678, not 12345678.99.
        QTest::newRow("a ninth digit is cut") << "123456789012.99" << "12345678";
    }
    void amountFilter() {
        QFETCH(QString, typed);
        QTEST(AmountInputFilter::leadingAmount(typed), "kept");
    }

    // Known keys get a Chinese label and an unknown one such as holder is shown as it is. Anything
    // but a JSON object becomes a single row with an empty label, and its copy label is then 信息.
    void accountRows_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("copyLabel");
        // The keys are deliberately not in alphabetical order: a parser that sorts them would put
        // account before bank and fail here. The account is a JSON number and must come out with
        // all 16 digits, without an exponent.
        QTest::newRow("object, in its order") << R"({"bank":"招商银行","account":6225880012345678,"holder":"张三"})"
                                              << QStringList{"开户银行", "收款账号", "holder"}
                                              << QStringList{"招商银行", "6225880012345678", "张三"} << "开户银行";
        QTest::newRow("plain text") << "请联系客服获取账号" << QStringList{""} << QStringList{"请联系客服获取账号"}
                                    << "信息";
        QTest::newRow("a JSON array is text") << "[1,2]" << QStringList{""} << QStringList{"[1,2]"} << "信息";
    }
    void accountRows() {
        QFETCH(QString, info);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        const auto rows = RechargeAccountInfo::rows(info);
        QStringList gotLabels, gotValues;
        for (const auto &r : rows) {
            gotLabels << r.label;
            gotValues << r.value;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotValues, values);
        // first() needs a non-empty list. The comparisons above guarantee that, since each data
        // row expects at least one label.
        QTEST(rows.first().copyLabel, "copyLabel");
    }

    // Without methods: only the amount, the balance and the button; the
    // typed amount is filtered and the preset choice follows the field; a
    // tap credits the amount at once and closes the page.
    void directRecharge() {
        RechargeRig r;
        QVERIFY(r.start());
        // The ledger counts in cents, so this is ¥10.00. The ¥50 preset adds 5000, which gives the
        // 6000 checked at the end.
        r.f.fund(r.f.alice, 1000);
        auto load = r.wallet->loadWallet();
        RechargePage *page = r.open();
        QVERIFY(r.loaded(page));
        QVERIFY(page->methods().isEmpty());
        QVERIFY(!page->proofTile());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("rechargePaymentInfo")));
        QVERIFY(!page->submitButton()->isEnabled());
        QCOMPARE(page->submitButton()->text(), QStringLiteral("充值"));

        QLineEdit *field = page->amountField();
        // Texts the filter lets through but that are worth nothing must leave the button disabled,
        // the lone point included.
        for (const QString &zero : {QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral(".")}) {
            field->clear();
            QTest::keyClicks(field, zero);
            QVERIFY2(!page->submitButton()->isEnabled(), qPrintable(zero));
        }
        field->clear();
        // The keys arrive one by one, so the final 5 is refused as a third decimal and the text
        // stays at 12.34.
        QTest::keyClicks(field, QStringLiteral("12.345"));
        QCOMPARE(field->text(), QStringLiteral("12.34"));
        QCOMPARE(page->submitButton()->text(), QStringLiteral("充值 ¥12.34"));
        // A ninth digit before the point is refused, wherever it is typed.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("123456789"));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        // Between the 2 and the 3 another digit would make nine before the point. The edit is
        // refused as a whole: the last digit is not pushed out, and the cursor stays at 2.
        field->setCursorPosition(2);
        QTest::keyClicks(field, QStringLiteral("9"));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        QCOMPARE(field->cursorPosition(), 2);
        field->setCursorPosition(8);
        // The limit of eight counts only digits before the point, so a full field still takes a
        // decimal part.
        QTest::keyClicks(field, QStringLiteral(".5"));
        QCOMPARE(field->text(), QStringLiteral("12345678.5"));
        // A preset and a typed amount exclude each other: choosing ¥100, index 2 counted from
        // zero, empties the field.
        QTest::mouseClick(preset(page, 100), Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QCOMPARE(page->selectedPresetIndex(), 2);
        QTest::keyClicks(field, QStringLiteral("7"));
        QCOMPARE(page->selectedPresetIndex(), -1);
        // Emptying the field does not bring the earlier preset back, so no amount is left and the
        // button turns off.
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!page->submitButton()->isEnabled());
        QCOMPARE(page->submitButton()->text(), QStringLiteral("充值"));

        QTest::mouseClick(preset(page, 50), Qt::LeftButton);
        QCOMPARE(page->submitButton()->text(), QStringLiteral("充值 ¥50.00"));
        QVERIFY(QTest::qWaitFor([&] { return page->findChild<QWidget *>(QStringLiteral("rechargeBalance")); }, 100));
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("recharge_page_direct"));
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 1; }, 5000));
        QCOMPARE(r.message(), QStringLiteral("充值成功"));
        QCOMPARE(r.f.balance(r.f.alice), 6000);
        // The amount was credited directly. The order path, which is used when there are methods,
        // must not be touched.
        QCOMPARE(r.f.be.server.requestCount(QStringLiteral("/wallet/recharge-order"), "POST"), 0);
    }

    // With methods: the first is chosen; the payment details show; a picked
    // proof is uploaded and sent with the trimmed remark as an order; the
    // success dialog's "完成" closes the page. A failed upload says so.
    void rechargeOrder() {
        RechargeRig r;
        QVERIFY(r.start());
        r.addMethod(3, QStringLiteral("招商银行"), QStringLiteral("bank"),
                    QStringLiteral(R"({"bank":"招商银行","account":"6225 8800 1234 5678","name":"李四"})"),
                    QStringLiteral("工作日 9:00-18:00 审核"));
        r.addMethod(4, QStringLiteral("扫码支付"), QStringLiteral("qrcode"), QString());
        // Only the next upload fails. The second tap on the proof tile reaches the server's normal
        // handling and succeeds.
        r.f.be.server.failNext("POST", QStringLiteral("/upload/image"), 500, QByteArray("{}"));
        RechargePage *page = r.open();
        QVERIFY(r.loaded(page));
        QCOMPARE(page->methods().size(), 2);
        QCOMPARE(page->selectedMethod()->id, 3);
        QVERIFY(page->proofTile());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("rechargePaymentInfo")));
        const auto limits = page->findChild<QLabel *>(QStringLiteral("rechargeLimits"));
        QCOMPARE(limits->text(), QStringLiteral("限额 ¥10 - ¥50000"));
        // There is one copy button for each row of payment details. Index 1 is the account row, so
        // the message must name 收款账号.
        QPushButton *copy = page->findChildren<QPushButton *>(QStringLiteral("rechargeCopy")).at(1);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(r.message(), QStringLiteral("收款账号 已复制"));

        const QString picture = QDir::temp().filePath(QStringLiteral("recharge_proof_test.png"));
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(picture));
        // Stands in for the file dialog with a future that is already complete. The path is
        // captured by value, so the stub does not depend on this function's locals.
        ImageFilePicker::setPickerForTests([picture](QWidget *) {
            Completer<std::optional<QString>> c;
            c.complete(picture);
            return c.future();
        });
        QTest::mouseClick(page->proofTile(), Qt::LeftButton);
        QVERIFY(r.messageShown(QStringLiteral("上传失败")));
        // A failed upload must leave no address behind, or the order could be sent with a proof
        // the server does not have.
        QVERIFY(!page->proofImageUrl());
        QTest::mouseClick(page->proofTile(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return page->proofImageUrl().has_value(); }, 5000));
        const auto upload = r.f.be.server.lastRequest(QStringLiteral("/upload/image"));
        QVERIFY(upload);
        QVERIFY(upload->body.contains("JFIF") || upload->body.contains("\xFF\xD8\xFF")); // re-encoded as JPEG

        QTest::mouseClick(preset(page, 200), Qt::LeftButton);
        // The blanks on both sides must be gone from the request body, where only 尾号5678 is
        // expected.
        page->remarkField()->insert(QStringLiteral("  尾号5678  "));
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("recharge_page_methods"));
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return r.root.findChild<QWidget *>(QStringLiteral("rechargeSuccess")); }, 5000));
        const Json body = Json::parse(r.f.lastBody(QStringLiteral("/wallet/recharge-order")).toStdString());
        QCOMPARE(body["method_id"], Json(3));
        // The order carries the amount in yuan, 200 for ¥200, unlike the balance, which is in
        // cents. Reading it as a double accepts both 200 and 200.0.
        QCOMPARE(body["amount"].get<double>(), 200.0);
        QCOMPARE(QString::fromStdString(body["proof_image"].get<std::string>()), *page->proofImageUrl());
        QCOMPARE(body["remark"], Json("尾号5678"));
        // With methods the money is not credited directly, so only the order request may have gone
        // out.
        QCOMPARE(r.f.be.server.requestCount(QStringLiteral("/wallet/recharge"), "POST"), 0);
        // Runs the dialog's entrance to its end on the fake clock, then gives the event loop real
        // time to paint before the picture is taken.
        r.clock.advance(400);
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("recharge_success_dialog"));
        QTest::mouseClick(r.root.findChild<QPushButton *>(QStringLiteral("rechargeDone")), Qt::LeftButton);
        // Closing runs on the fake clock as well, so the depth could stay at 2 without this step.
        r.clock.advance(400);
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 1; }, 5000));
    }

    // A refused order shows the server's message and leaves every entry in place.
    void refusedOrderKeepsEntries() {
        RechargeRig r;
        QVERIFY(r.start());
        r.addMethod(5, QStringLiteral("支付宝"), QStringLiteral("qrcode"), QStringLiteral("请备注用户名"));
        RechargePage *page = r.open();
        QVERIFY(r.loaded(page));
        QTest::keyClicks(page->amountField(), QStringLiteral("99999")); // above the method's maximum: still sent
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        QVERIFY(r.messageShown(QStringLiteral("金额超出范围")));
        // The button has to come back after the refusal so that the user can correct the amount
        // and send again.
        QVERIFY(page->submitButton()->isEnabled());
        QCOMPARE(page->amountField()->text(), QStringLiteral("99999"));
        // Depth 2 is the rig's first page with the recharge page on top, so the page has not
        // closed.
        QCOMPARE(r.nav->depth(), 2);
    }
};

LIRUNE_TEST_MAIN(RechargePageTest)
#include "recharge_page_test.moc"
