/*
 * Runs the page on which a signed-in user confirms or refuses another client's QR sign-in, against
 * a test server and a clock moved by hand. ConfirmFixture plays both sides: a client without a
 * token asks for a session, alice's client scans it, and the page then opens on her side with the
 * type and name the scan returned. The tests press a button or pop the page, then compare the
 * future the page completes on closing with what the user was told or what reached the server. The
 * label table needs no fixture, since it calls static functions.
 */
#include "auth_ui_fixture.h"
#include "core/services/api/api_client.h"
#include "core/ui/message_bar.h"
#include "features/auth/pages/qr_login_confirm_page.h"
#include "server/json.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>

using namespace lirune;

namespace {

// confirmPage stays null until open() has returned true, so tests verify that call before they
// touch the page.
struct ConfirmFixture : test::AuthUi {
    testserver::TestUser alice;
    // Handed out by the server on create; the page opens with it and the status query at the end
    // of a test asks for the same one.
    QString sessionId;
    // Becomes ready when the page closes: true after a confirmation, false after a cancel, an
    // invalid QVariant when the page was popped.
    SharedFuture<QVariant> result;
    QrLoginConfirmPage *confirmPage = nullptr;

    // A desktop asked for a session; alice's client scanned it and opens the page.
    bool open(bool scan = true) {
        if (!start()) return false;
        alice = be.server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("爱丽丝"));
        ApiClient desktop;
        Json create = Json::object();
        create["device_id"] = "desk-1";
        create["device_type"] = "linux";
        // An empty name counts as no name, so the page falls back to the type: "linux" shows as
        // "Linux 电脑".
        create["device_name"] = "";
        const ApiResponse<Json> created = QCoro::waitFor(desktop.post(QStringLiteral("/auth/qr/create"), create));
        sessionId = QString::fromStdString((*created.data)["session_id"].get<std::string>());
        auto client = container->read(apiClientProvider);
        // The app's own client takes alice's token, so the scan below goes out as hers.
        client->setToken(be.server.issueToken(alice.id, QStringLiteral("alice-phone")));
        std::optional<QString> type, name;
        // Without a scan both stay empty, and the page then speaks of "新设备".
        if (scan) {
            Json body = Json::object();
            body["session_id"] = toStd(sessionId);
            const ApiResponse<Json> scanned = QCoro::waitFor(client->post(QStringLiteral("/auth/qr/scan"), body));
            if (scanned.code != 0) return false;
            const Json &d = *scanned.data;
            // A missing key leaves the optional empty, which differs from a key that holds an
            // empty string.
            if (d.contains("device_type")) type = QString::fromStdString(d["device_type"].get<std::string>());
            if (d.contains("device_name")) name = QString::fromStdString(d["device_name"].get<std::string>());
        }
        result = QrLoginConfirmPage::open(top(), sessionId, type, name);
        // The lookup of the page comes after settling, so that the navigation just started is done
        // by then.
        settle();
        confirmPage = page<QrLoginConfirmPage>();
        return confirmPage != nullptr;
    }
    int posts(const QString &path) const { return be.server.requestCount(path, "POST"); }
};

} // namespace

class QrLoginConfirmPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // A non-empty name wins over the type, and with neither known the general label is used. The
    // icon depends on the type alone, so a named web client still gets the globe.
    void deviceLabelAndIcon_data() {
        QTest::addColumn<QString>("type"); // "-" = absent
        QTest::addColumn<QString>("name"); // "-" = absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        QTest::newRow("mac without name") << "macos" << "-" << "Mac 电脑" << int(LineIcon::computer);
        QTest::newRow("windows") << "windows" << "-" << "Windows 电脑" << int(LineIcon::computer);
        QTest::newRow("linux, empty name") << "linux" << "" << "Linux 电脑" << int(LineIcon::computer);
        QTest::newRow("web") << "web" << "-" << "网页端" << int(LineIcon::globe);
        QTest::newRow("nothing") << "-" << "-" << "新设备" << int(LineIcon::devices);
        QTest::newRow("unknown type") << "ios" << "-" << "新设备" << int(LineIcon::devices);
        QTest::newRow("name wins, icon follows type") << "web" << "我的电脑" << "我的电脑" << int(LineIcon::globe);
    }
    void deviceLabelAndIcon() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(int, icon);
        // A table cell cannot be absent, so "-" becomes nullopt while "" stays a present but empty
        // string; the row with the empty name needs that difference.
        const auto opt = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional<QString>(v); };
        QCOMPARE(QrLoginConfirmPage::labelFor(opt(type), opt(name)), label);
        QCOMPARE(int(QrLoginConfirmPage::iconFor(opt(type))), icon);
    }

    // Confirm: one request however often it is pressed; success closes with
    // true and tells the user; the desktop's session is confirmed.
    void confirmSignsTheOtherClientIn() {
        ConfirmFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.find<QLabel>(QStringLiteral("deviceLine"))->text(), QStringLiteral("即将登录到「Linux 电脑」"));
        // Holding the answer back keeps the request in flight while the processing state and the
        // disabled buttons are checked.
        f.be.server.delayNext("POST", QStringLiteral("/auth/qr/confirm"), 200);
        QTest::mouseClick(f.confirmPage->confirmButton(), Qt::LeftButton);
        QVERIFY(f.confirmPage->isProcessing());
        QVERIFY(!f.confirmPage->confirmButton()->isEnabled());
        QVERIFY(!f.confirmPage->cancelButton()->isEnabled());
        QVERIFY(!f.confirmPage->closeButton()->isEnabled());
        // A disabled button takes no click, so this second press must leave the request count at
        // 1.
        QTest::mouseClick(f.confirmPage->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(f.result.isReady());
        QCOMPARE(f.result.result(), QVariant(true));
        QCOMPARE(f.posts(QStringLiteral("/auth/qr/confirm")), 1);
        QCOMPARE(ui::MessageBar::currentText(f.top()), QStringLiteral("登录成功"));
        // The result is read back as the waiting desktop would read it, through a client that has
        // no token.
        ApiClient desktop;
        const auto status = QCoro::waitFor(desktop.get(QStringLiteral("/auth/qr/status"), {{"session_id", f.sessionId}}));
        QCOMPARE((*status.data)["status"], Json("confirmed"));
    }

    // A refusal ends the processing but leaves the result open, so the user can read the server's
    // message and press again.
    void refusedConfirmationStaysOpen() {
        ConfirmFixture f;
        QVERIFY(f.open(false)); // never scanned: the server refuses
        QCOMPARE(f.find<QLabel>(QStringLiteral("deviceLine"))->text(), QStringLiteral("即将登录到「新设备」"));
        QTest::mouseClick(f.confirmPage->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.confirmPage->isProcessing());
        QVERIFY(!f.result.isReady());
        QCOMPARE(ui::MessageBar::currentText(f.top()), QStringLiteral("请先扫描二维码"));
        QVERIFY(f.confirmPage->confirmButton()->isEnabled());
    }

    void cancelTellsTheServerAndCloses_data() {
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("answered") << false;
        QTest::newRow("failed") << true;
    }
    // The page closes with false whether the server answers the cancel or fails it; a failure only
    // takes longer, because of the retries.
    void cancelTellsTheServerAndCloses() {
        QFETCH(bool, serverFails);
        ConfirmFixture f;
        QVERIFY(f.open());
        if (serverFails) f.be.server.failNext("POST", QStringLiteral("/auth/qr/cancel"), 500, std::nullopt, -1);
        QTest::mouseClick(f.confirmPage->cancelButton(), Qt::LeftButton);
        // A round gives the retries 500 ms of fake time and the event loop 10 ms of real time for
        // the network. The limit of 50 rounds allows 25 s on the fake clock.
        for (int i = 0; i < 50 && !f.result.isReady(); ++i) { // retries of a failed answer wait on the clock
            f.clock.advance(500);
            QTest::qWait(10);
        }
        QVERIFY(f.result.isReady());
        QCOMPARE(f.result.result(), QVariant(false));
        // Retries can repeat the request, so the count has a lower bound and no exact value.
        QVERIFY(f.posts(QStringLiteral("/auth/qr/cancel")) >= 1);
        QCOMPARE(f.posts(QStringLiteral("/auth/qr/confirm")), 0);
    }

    // Popping the page is no answer to the desktop, and the invalid result lets the caller tell it
    // from a cancel.
    void closingOtherwiseSendsNothing() {
        ConfirmFixture f;
        QVERIFY(f.open());
        f.nav->pop();
        f.settle();
        QVERIFY(f.result.isReady());
        QVERIFY(!f.result.result().isValid());
        // A request sent on closing would need a moment to arrive; counting at once could miss it.
        QTest::qWait(30);
        QCOMPARE(f.posts(QStringLiteral("/auth/qr/cancel")), 0);
        QCOMPARE(f.posts(QStringLiteral("/auth/qr/confirm")), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
LIRUNE_TEST_MAIN(QrLoginConfirmPageTest)
#include "qr_login_confirm_page_test.moc"
