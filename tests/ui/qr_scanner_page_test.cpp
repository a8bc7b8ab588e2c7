/*
 * Drives the QR scanner page through a fake camera, with the router, the server and the scheduler
 * all in the same process. Each test opens the page at /scan, hands it drawn frames, and then
 * reads the route, the message bar, the page state and the requests the server counted. A user
 * code leads to a profile, a login code to a confirmation page, and a rejected code to a message
 * and a pause. That pause runs on the rig's scheduler, so tests end it by advancing the clock,
 * while decoding and requests are waited for in real time.
 */
#include "chat_create_ui_rig.h"
#include "core/platform/platform_registry.h"
#include "core/platform/qr_camera.h"
#include "fake_camera.h"
#include "features/auth/pages/qr_login_confirm_page.h"
#include "features/chat/pages/qr_scanner_page.h"
#include "shared/widgets/qr_code_image.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// A camera frame showing the codes side by side on grey.
QImage frameWith(const QStringList &texts) {
    // Code i is drawn at x = 20 + i * 310, so two codes start at 20 and 330. A third would start
    // at 640, just outside the frame, so pass two texts at most. An empty list gives plain grey.
    QImage frame(640, 400, QImage::Format_RGB32);
    frame.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&frame);
    for (int i = 0; i < texts.size(); ++i) p.drawImage(QPoint(20 + i * 310, 50), renderQrCode(texts[i], 290));
    return frame;
}

struct ScannerUi : ChatCreateUi {
    // The registry and the test share this one object, so a test can change present or read
    // running after the page has taken the camera.
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    // Turns null when the page is destroyed. show() and the login test rely on that, because a
    // handled code can take the page away.
    QPointer<QrScannerPage> page;

    bool open() {
        // The fake has to be registered before the page is pushed, or the page would not find it
        // when it looks for a camera.
        platform::PlatformRegistry::instance().registerPlugin(camera);
        if (!start()) return false;
        (void)router->push(QStringLiteral("/scan"));
        settle();
        page = dynamic_cast<QrScannerPage *>(nav->topPage());
        return page != nullptr;
    }
    // Hands a frame to the camera's listener and waits until it was decoded and handled.
    void show(const QImage &frame) {
        // Needs a started session, so show() is only for a page that opened with a camera present.
        camera->session->onFrame(frame);
        // A missing page also ends the wait, since acting on the code may already have replaced
        // the scanner.
        waitUntil([&] { return !page || !page->isDecoding(); });
        rig.settle();
    }
    int scans() { return rig.requests(QStringLiteral("/auth/qr/scan")); }
};

} // namespace

class QrScannerPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    // An empty message means that no bar appears. A location of /scan means the scanner stays
    // open.
    void payloads_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("location");
        QTest::newRow("user card") << "mirvex://user/1024?u=alice" << "" << "/user/1024";
        QTest::newRow("user, last segment") << "mirvex://user/a/b" << "" << "/user/b";
        // The escaped slash does not split the path: a%2Fb stays one segment and stays escaped in
        // the route, while a/b in the row above yields only b.
        QTest::newRow("user, id with a slash") << "mirvex://user/a%2Fb" << "" << "/user/a%2Fb";
        // The last segment is empty here, which counts as a user code without an id. It is not
        // treated as user 1024.
        QTest::newRow("user, trailing slash") << "mirvex://user/1024/" << "二维码无效" << "/scan";
        QTest::newRow("login without sid") << "mirvex://login" << "二维码无效" << "/scan";
        QTest::newRow("login with empty sid") << "mirvex://login?sid=" << "二维码无效" << "/scan";
        // The scheme is matched with its case, so this gets the text for foreign codes even though
        // it carries a sid.
        QTest::newRow("upper-case scheme") << "MIRVEX://login?sid=abc" << "无法识别的二维码" << "/scan";
        QTest::newRow("other path") << "mirvex://chat/1" << "无法识别的二维码" << "/scan";
    }
    void payloads() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, location);
        ScannerUi f;
        QVERIFY(f.open());
        QCOMPARE(f.page->view(), QrScannerPage::View::scanning);
        f.show(frameWith({code}));
        // Both conditions are needed. /scan is already the location before the frame, and the bar
        // is already empty, so one alone could hold before anything happened.
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation() == location && f.bar() == message; }));
        // No row may reach the server, not even the login codes, because none of them has a usable
        // session id.
        QCOMPARE(f.scans(), 0);
        if (QTest::currentDataTag() == QLatin1String("upper-case scheme")) {
            f.rig.settle();
            QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("qr_scanner_unrecognised"))));
        }
    }

    // After a rejected code nothing is acted on for 800 ms; a blank frame does nothing.
    void pauseAfterARejectedCode() {
        ScannerUi f;
        QVERIFY(f.open());
        f.show(frameWith({}));
        QVERIFY(!f.page->isProcessing());
        f.show(frameWith({QStringLiteral("hello")}));
        QVERIFY(f.page->isProcessing());
        // Stops one millisecond before the pause ends, so the next frame falls on its last moment
        // and must be ignored.
        f.rig.sched->advance(QrScannerPage::kPauseMs - 1);
        f.show(frameWith({QStringLiteral("mirvex://user/7")}));
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/scan"));
        f.rig.sched->advance(1);
        QVERIFY(!f.page->isProcessing());
        // The frame shown during the pause was dropped and not kept for later, so the code must be
        // shown again to count.
        f.show(frameWith({QStringLiteral("mirvex://user/7")}));
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation() == QStringLiteral("/user/7"); }));
    }

    // Two codes in one frame: one of them is acted on, once.
    void twoCodesInOneFrame() {
        ScannerUi f;
        QVERIFY(f.open());
        f.show(frameWith({QStringLiteral("mirvex://user/1"), QStringLiteral("mirvex://user/2")}));
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation().startsWith(QStringLiteral("/user/")); }));
        const QString where = f.router->currentLocation();
        // Which of the two is taken depends on the decoder's order, so either one passes.
        QVERIFY(where == QStringLiteral("/user/1") || where == QStringLiteral("/user/2"));
        QCOMPARE(f.router->matches().size(), size_t(2)); // home, then the profile in the scanner's place
    }

    // A sign-in code: the camera stops and the session id goes out, then the
    // confirmation page opens. Confirming closes the scanner too; a cancel or
    // closing the page without an answer brings the camera back, and codes
    // count again after the pause.
    void loginCode_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("confirmed") << "confirm";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("closed without an answer") << "close";
    }
    void loginCode() {
        QFETCH(QString, how);
        ScannerUi f;
        QVERIFY(f.open());
        // failNext also serves prepared successes: status 200 with envelope code 0. Both answers
        // are set up before the frame is shown, because the scan request follows from it directly.
        f.server().failNext("POST", QStringLiteral("/auth/qr/scan"), 200,
                            testserver::envelope(0, QStringLiteral("success"), Json::object({{"device_type", "desktop"}})));
        f.server().failNext("POST", QStringLiteral("/auth/qr/confirm"), 200,
                            testserver::envelope(0, QStringLiteral("success"), nullptr));
        QVERIFY(f.camera->running);
        // The extra x parameter must not leak into the session id, which is checked below on the
        // page and in the request body.
        f.show(frameWith({QStringLiteral("mirvex://login?sid=abc&x=1")}));
        QrLoginConfirmPage *confirm = nullptr;
        QVERIFY(f.waitUntil([&] { return (confirm = dynamic_cast<QrLoginConfirmPage *>(f.nav->topPage())) != nullptr; }));
        QVERIFY(!f.camera->running);
        QCOMPARE(confirm->sessionId(), QStringLiteral("abc"));
        const auto req = f.server().lastRequest(QStringLiteral("/auth/qr/scan"), "POST");
        QVERIFY(req);
        QCOMPARE(Json::parse(req->body.toStdString()), Json({{"session_id", "abc"}}));
        f.settle();
        if (how == QLatin1String("confirm")) {
            confirm->confirmButton()->click();
            // Confirming removes both the confirmation page and the scanner, so one match is left,
            // the page pointer is null and the camera stays off.
            QVERIFY(f.waitUntil([&] { return f.router->currentLocation() == QStringLiteral("/home"); }));
            f.settle();
            QCOMPARE(f.router->matches().size(), size_t(1));
            QVERIFY(!f.page);
            QVERIFY(!f.camera->running);
            return;
        }
        if (how == QLatin1String("cancel")) confirm->cancelButton()->click();
        else f.nav->pop();
        QVERIFY(f.waitUntil([&] { return f.camera->running; }));
        f.settle();
        QCOMPARE(f.nav->topPage(), f.page.data());
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/scan"));
        // The camera runs again, but the page still ignores codes until the pause has passed. This
        // keeps the same login code, still in view, from being taken at once.
        QVERIFY(f.page->isProcessing());
        f.rig.sched->advance(QrScannerPage::kPauseMs);
        QVERIFY(!f.page->isProcessing());
        QCOMPARE(f.server().requestCount(QStringLiteral("/auth/qr/confirm"), "POST"), 0);
    }

    // Only the first code of a frame is looked at, even when it has no text.
    void firstCodeWithoutText() {
        // The detected texts go straight to onDetect, without a picture. The second is a valid
        // user code, so staying on /scan proves that it was not used in place of the empty first
        // one.
        ScannerUi f;
        QVERIFY(f.open());
        (void)f.page->onDetect({QString(), QStringLiteral("mirvex://user/5")});
        f.settle();
        QVERIFY(!f.page->isProcessing());
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/scan"));
    }

    void refusedScanShowsTheMessage() {
        ScannerUi f;
        QVERIFY(f.open());
        // The refusal sits in the envelope's code, with HTTP status 200, and its text is what the
        // bar must show.
        f.server().failNext("POST", QStringLiteral("/auth/qr/scan"), 200,
                            testserver::envelope(404, QStringLiteral("二维码已过期"), nullptr));
        f.show(frameWith({QStringLiteral("mirvex://login?sid=old")}));
        QVERIFY(f.waitUntil([&] { return f.bar() == QStringLiteral("二维码已过期"); }));
        QVERIFY(f.page->isProcessing());
        f.rig.sched->advance(QrScannerPage::kPauseMs);
        QVERIFY(!f.page->isProcessing());
    }

    // Without a camera the error view shows at once, never an endless wait.
    void noCamera() {
        ScannerUi f;
        // Has to be set before open(), since the page decides between scanning and the error view
        // as it opens.
        f.camera->present = false;
        QVERIFY(f.open());
        QCOMPARE(f.page->view(), QrScannerPage::View::cameraError);
        QCOMPARE(f.page->errorHint(), QStringLiteral("当前设备不支持扫码（模拟器通常无摄像头，请用真机）"));
        QCOMPARE(f.page->errorCode(), QStringLiteral("错误码: unsupported"));
        QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("qr_scanner_no_camera"))));
        // Retrying looks for the camera again, so a device that turns up later works without
        // reopening the page.
        f.camera->present = true;
        f.page->retryButton()->click();
        f.settle();
        QCOMPARE(f.page->view(), QrScannerPage::View::scanning);
        f.show(frameWith({QStringLiteral("mirvex://user/9")}));
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation() == QStringLiteral("/user/9"); }));
    }
};

LIRUNE_TEST_MAIN(QrScannerPageTest)
#include "qr_scanner_page_test.moc"
