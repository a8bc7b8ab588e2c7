/*
 * Drives the QR side of the login page, from the drawn code through polling to the signed-in home
 * page, against a test server and a clock moved by hand. QrFixture opens the login page and
 * switches it to the panel; clock steps then make the panel poll, while a second client acts as
 * bob's phone or scripted answers replace the server's. Timers follow the fake clock but requests
 * need real time, so a test advances the clock first and then waits for the answer. The panel's
 * state, its overlay texts and the server's request counts show the outcome.
 */
#include "auth_ui_fixture.h"
#include "core/services/api/api_client.h"
#include "features/auth/pages/login_page.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/mode_toggle_chip.h"
#include "features/auth/widgets/qr_login_panel.h"
#include "server/json.h"
#include "shared/widgets/qr_code_image.h"
#include "test_main.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace lirune;
using State = QrLoginPanel::State;

namespace {

// Reads a QR code back from a picture, so that tests compare what a scanner would see. Gives an
// empty string when no valid code is found, which makes the comparison with a payload fail.
std::string decodeQr(const QImage &image) {
    // One byte per pixel, as the Lum format below expects. The view borrows these bytes, so the
    // grey image has to outlive the read.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its lines to multiples of 4 bytes, so the line length is passed along: a 198
    // pixel wide image has lines of 200 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? r.text() : std::string();
}

// Wraps data in the envelope of a successful answer, with code 0. A null data stays in it as
// "data": null, which one row of the status table relies on.
QByteArray statusBody(const Json &data) { return QByteArray::fromStdString(Json{{"code", 0}, {"message", ""}, {"data", data}}.dump()); }

// The calls have an order: open(), then enter(), then whatever uses the panel. The pointers are
// borrowed from the running page and are null before those calls.
struct QrFixture : test::AuthUi {
    LoginPage *login = nullptr;
    QrLoginPanel *panel = nullptr;
    // The user behind the phone; his nickname is what the panel shows after a scan.
    testserver::TestUser bob;

    bool open() {
        if (!start()) return false;
        bob = be.server.createUser(QStringLiteral("bob_1"), QStringLiteral("secret123"), QStringLiteral("鲍勃"));
        login = page<LoginPage>();
        return login != nullptr;
    }
    // Ticks the agreement and enters QR mode.
    QrLoginPanel *enter() {
        AgreementRow *row = login->agreementRow();
        // The click aims at the check box itself, since a click without a position would land in
        // the middle of the row.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->checkBoxRect().center());
        QTest::mouseClick(login->modeToggle(), Qt::LeftButton);
        panel = login->qrPanel();
        return panel;
    }
    // One poll: the tick, then its answer (the panel takes it in the same
    // step in which the client logs it).
    void tick(int polls = 1) {
        // The captured log keeps growing, so answers are counted from here. With 3 logged before
        // and polls at 1, the wait ends at 4.
        const int before = pollsAnswered();
        clock.advance(QrLoginPanel::kPollIntervalMs);
        QTRY_VERIFY(pollsAnswered() >= before + polls);
    }
    // Counts answers by their log lines, and only those with status 200: a failed poll would not
    // end the wait in tick().
    static int pollsAnswered() {
        return int(test::capturedLog().filter(QStringLiteral("[API] Response: 200 /auth/qr/status")).size());
    }
    // The widget that shows the code and takes the tap on the veil.
    QWidget *area() const { return panel->findChild<QWidget *>(QStringLiteral("qrArea")); }
    // The phone side: a signed-in client of bob's.
    ApiResponse<Json> phone(const QString &path) {
        // A separate client keeps the phone's token apart from the app, which is still signed out.
        // The panel must have a session by now, because its id is dereferenced below.
        ApiClient client;
        client.setToken(be.server.issueToken(bob.id, QStringLiteral("phone")));
        Json body = Json::object();
        body["session_id"] = toStd(*panel->sessionId());
        return QCoro::waitFor(client.post(path, body));
    }
    // Despite the name failNext, the answer is a successful 200 with the given data in place of
    // the server's own. It must be set before the tick whose poll should get it.
    void scriptStatus(const Json &data, int times = 1) {
        be.server.failNext("GET", QStringLiteral("/auth/qr/status"), 200, statusBody(data), times);
    }
    // Lets a test choose the session id and its lifetime, or leave the lifetime out.
    void scriptCreate(const Json &data) {
        be.server.failNext("POST", QStringLiteral("/auth/qr/create"), 200, statusBody(data));
    }
};

} // namespace

class QrLoginPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // Checks the drawing and the payload together, without a panel: text to image and back to the
    // same text.
    void drawnCodeCarriesTheLoginPayload() {
        const QImage image = renderQrCode(QrLoginPanel::payloadFor(QStringLiteral("0123abcd")), 196);
        QVERIFY(!image.isNull());
        QCOMPARE(QString::fromStdString(decodeQr(image)), QStringLiteral("mirvex://login?sid=0123abcd"));
    }

    // pending → scanned (the scanner's nickname) → confirmed: signed in with
    // the session's token and user, and home.
    void pendingScannedConfirmedSignsIn() {
        QrFixture f;
        QVERIFY(f.open());
        QVERIFY(f.enter());
        // The create request is still under way right after entering, so loading can be seen
        // without waiting.
        QCOMPARE(f.panel->state(), State::loading);
        QTRY_COMPARE(f.panel->state(), State::pending);
        const auto create = f.be.server.lastRequest(QStringLiteral("/auth/qr/create"));
        QCOMPARE(create->bodyKeys(), QStringList({"device_id", "device_type", "device_name"}));
        QCOMPARE(Json::parse(create->body.toStdString())["device_type"], Json("macos"));
        QVERIFY(f.panel->isPolling());
        // Decodes a grab of the widget as it is painted, so a code that is cut off or covered
        // would fail here.
        QCOMPARE(QString::fromStdString(decodeQr(f.area()->grab().toImage())),
                 QrLoginPanel::payloadFor(*f.panel->sessionId()));

        f.tick();
        QCOMPARE(f.panel->state(), State::pending);
        const auto poll = f.be.server.lastRequest(QStringLiteral("/auth/qr/status"));
        QCOMPARE(poll->queryValue(QStringLiteral("session_id")), *f.panel->sessionId());
        QVERIFY(!poll->queryValue(QStringLiteral("poll_token")).isEmpty());
        // The poll token is sent with the request but must not show up in the log, which does
        // record the status answers.
        QVERIFY(!test::logContains(poll->queryValue(QStringLiteral("poll_token"))));

        // The phone's step changes the server alone; the panel learns of it at the next tick.
        QCOMPARE(f.phone(QStringLiteral("/auth/qr/scan")).code, 0);
        f.tick();
        QCOMPARE(f.panel->state(), State::scanned);
        QCOMPARE(f.panel->overlayTexts(), QStringList({"扫描成功", "请在 鲍勃 的手机上确认"}));

        QCOMPARE(f.phone(QStringLiteral("/auth/qr/confirm")).code, 0);
        f.tick();
        // Storing the sign-in and going home follow the poll's answer, so the location is waited
        // for.
        QTRY_COMPARE(f.location(), QStringLiteral("/home"));
        QCOMPARE(f.auth().state().status, AuthStatus::authenticated);
        QCOMPARE(f.auth().state().user->uuid, f.bob.uuid);
        QCOMPARE(f.be.platform->secureStore->values.value(QStringLiteral("user_id")), f.bob.uuid);
        const int polls = f.be.server.requestCount(QStringLiteral("/auth/qr/status"));
        // Ten seconds of fake time would make a running timer tick again, and the real wait lets a
        // stray request arrive before the count.
        f.clock.advance(10000);
        QTest::qWait(30);
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/auth/qr/status")), polls); // polling ended
    }

    // The session runs out on this side: the veil at the first tick after the
    // end, no request for it; a tap on the veil makes a new session.
    void expiresLocallyAndRefreshes() {
        QrFixture f;
        QVERIFY(f.open());
        f.scriptCreate(Json{{"session_id", "s-one"}}); // no "expires_in": 180 s
        QVERIFY(f.enter());
        QTRY_COMPARE(f.panel->state(), State::pending);
        // The clock counts in microseconds although advance() takes milliseconds: 180 s are
        // 180,000,000 here. The clock has not moved since the create, so the match is exact.
        QCOMPARE(*f.panel->expiresAt(), f.clock.now() + 180LL * 1000 * 1000);
        // The session "s-one" comes from a script, so its polls get a scripted "pending" too; the
        // server's own answer could end the session early.
        f.be.server.script({"GET", QStringLiteral("/auth/qr/status"), testserver::RouteScript::Action::Respond, 200,
                            statusBody(Json{{"status", "pending"}}), "application/json", 0, -1});
        f.clock.advance(180 * 1000); // the tick at exactly 180 s still polls
        // The ticks share one request in flight (identical GETs are joined):
        // count once it has reached the server.
        QTRY_VERIFY(f.be.server.requestCount(QStringLiteral("/auth/qr/status")) >= 1);
        QCOMPARE(f.panel->state(), State::pending);
        const int polls = f.be.server.requestCount(QStringLiteral("/auth/qr/status"));
        // One interval later the tick lies past the end. It expires the panel without a request,
        // so the state is there at once and needs no waiting.
        f.clock.advance(QrLoginPanel::kPollIntervalMs);
        QCOMPARE(f.panel->state(), State::expired);
        QVERIFY(!f.panel->isPolling());
        QCOMPARE(f.panel->overlayTexts(), QStringList({"二维码已失效", "点击刷新"}));
        QTest::qWait(30);
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/auth/qr/status")), polls);
        // From here the server answers for itself again, so that the refresh gets a real session
        // and real polls.
        f.be.server.clearScripts();

        QTest::mouseClick(f.area(), Qt::LeftButton, {}, f.area()->rect().center());
        QCOMPARE(f.panel->state(), State::loading);
        QTRY_COMPARE(f.panel->state(), State::pending);
        QVERIFY(f.panel->sessionId() != std::optional<QString>(QStringLiteral("s-one")));
        // Two in all: the scripted create on entering and the one from the tap.
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/auth/qr/create")), 2);
        QVERIFY(f.panel->isPolling());
    }

    // 120.9 must give 120 s, that is 120,000,000 microseconds after now; rounding would give 121
    // s.
    void lifetimeIsTruncatedToWholeSeconds() {
        QrFixture f;
        QVERIFY(f.open());
        f.scriptCreate(Json{{"session_id", "s-two"}, {"expires_in", 120.9}});
        QVERIFY(f.enter());
        QTRY_COMPARE(f.panel->state(), State::pending);
        QCOMPARE(*f.panel->expiresAt(), f.clock.now() + 120LL * 1000 * 1000);
    }

    // What each status answer does to a panel showing a code.
    void statusAnswers_data() {
        // The data of two polls in a row, as JSON text; the other columns hold what the panel
        // shows after the second.
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("polling");
        QTest::addColumn<QStringList>("texts");
        const auto b = [](const Json &j) { return QByteArray::fromStdString(j.dump()); };
        // A session may fall back from scanned: the overlay goes away and polling continues.
        QTest::newRow("scanned, then back to pending") << b({{"status", "scanned"}}) << b({{"status", "pending"}})
                                                       << int(State::pending) << true << QStringList();
        QTest::newRow("scanned without a nickname") << b({{"status", "pending"}}) << b({{"status", "scanned"}})
                                                    << int(State::scanned) << true
                                                    << QStringList({"扫描成功", "请在手机上确认登录"});
        // Without a token there is nothing to sign in with, so the panel treats the session as
        // used up and offers a refresh.
        QTest::newRow("confirmed without a token") << b({{"status", "scanned"}}) << b({{"status", "confirmed"}})
                                                   << int(State::expired) << false
                                                   << QStringList({"二维码已失效", "点击刷新"});
        QTest::newRow("cancelled by the phone") << b({{"status", "scanned"}}) << b({{"status", "cancelled"}})
                                                << int(State::expired) << false
                                                << QStringList({"二维码已失效", "点击刷新"});
        // The uuid is a number where a string is needed. Unlike the missing token this ends in the
        // error veil, and it also stops the polling.
        QTest::newRow("confirmed with an unreadable user")
            << b({{"status", "pending"}}) << b({{"status", "confirmed"}, {"token", "t-1"}, {"user", {{"id", "x"}, {"uuid", 5}}}})
            << int(State::error) << false << QStringList({"加载失败", "点击刷新"});
        QTest::newRow("unknown status and no data change nothing")
            << b({{"status", "later"}}) << QByteArray("null") << int(State::pending) << true << QStringList();
    }
    void statusAnswers() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, state);
        QFETCH(bool, polling);
        QFETCH(QStringList, texts);
        QrFixture f;
        QVERIFY(f.open());
        QVERIFY(f.enter());
        QTRY_COMPARE(f.panel->state(), State::pending);
        // One scripted answer per tick, in turn, so the second is set after the first has been
        // taken.
        f.scriptStatus(Json::parse(first.toStdString()));
        f.tick();
        f.scriptStatus(Json::parse(second.toStdString()));
        f.tick();
        QTRY_COMPARE(int(f.panel->state()), state);
        QCOMPARE(f.panel->isPolling(), polling);
        QCOMPARE(f.panel->overlayTexts(), texts);
        // None of these answers may sign in, not even the two that say "confirmed".
        QCOMPARE(f.location(), QStringLiteral("/login"));
    }

    void failedCreateShowsTheErrorVeil() {
        QrFixture f;
        QVERIFY(f.open());
        f.be.server.failNext("POST", QStringLiteral("/auth/qr/create"), 500);
        QVERIFY(f.enter());
        // Fake time lets the retries start, real time lets their answers come in. The loop ends as
        // soon as the panel leaves loading, or after 25 s of fake time.
        for (int i = 0; i < 50 && f.panel->state() == State::loading; ++i) { // the client's retries
            f.clock.advance(500);
            QTest::qWait(10);
        }
        QTRY_COMPARE(f.panel->state(), State::error);
        QCOMPARE(f.panel->overlayTexts(), QStringList({"加载失败", "点击刷新"}));
        QVERIFY(!f.panel->isPolling());
        f.clock.advance(10000);
        QCOMPARE(f.panel->state(), State::error); // nothing retried on its own
        // Another attempt needs an explicit refresh, and this time the create goes through.
        f.panel->refresh();
        QTRY_COMPARE(f.panel->state(), State::pending);
    }

    // Two polls in flight both hear "confirmed": one sign-in, one way home.
    void overlappingConfirmationsSignInOnce() {
        QrFixture f;
        QVERIFY(f.open());
        QVERIFY(f.enter());
        QTRY_COMPARE(f.panel->state(), State::pending);
        // The scripted confirmation needs a token the server accepts and a user in the server's
        // own form, so both are fetched from it first.
        const QString token = f.be.server.issueToken(f.bob.id);
        ApiClient me;
        me.setToken(token);
        const Json user = *QCoro::waitFor(me.get(QStringLiteral("/user/me"))).data;
        // The answer is held back so that the second tick falls while the first poll is still out.
        // As identical GETs are joined, both polls may hear the same answer.
        f.be.server.script({"GET", QStringLiteral("/auth/qr/status"), testserver::RouteScript::Action::Respond, 200,
                            statusBody(Json{{"status", "confirmed"}, {"token", toStd(token)}, {"user", user}}),
                            "application/json", 300, 2});
        // Opening the app may have written already, so the writes are counted from here.
        const int writes = f.be.platform->secureStore->writes;
        f.clock.advance(QrLoginPanel::kPollIntervalMs);
        f.clock.advance(QrLoginPanel::kPollIntervalMs);
        QTRY_COMPARE(f.location(), QStringLiteral("/home"));
        // Leaves time for the second confirmation to be handled too. A second sign-in would write
        // the pair again and bring the count to 4.
        QTest::qWait(400);
        QCOMPARE(f.be.platform->secureStore->writes - writes, 2); // token and user id, once
        QCOMPARE(f.auth().state().user->uuid, f.bob.uuid);
    }
};

LIRUNE_TEST_MAIN(QrLoginPanelTest)
#include "qr_login_panel_test.moc"
