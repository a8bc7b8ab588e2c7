// The floating call window over a call service driven through its states.
#include "call_rig.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_overlay_wrapper.h"
#include "features/call/widgets/desktop_call_window.h"
#include "core/ui/overlay_host.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace lirune;
using namespace lirune::test;

namespace {
// A layer that counts the presses it gets.
class PressCounter final : public QWidget {
public:
    int presses = 0;
protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

QStringList controlLabels(QWidget *w) {
    QStringList out;
    for (auto *b : w->findChildren<QAbstractButton *>())
        if (!b->text().isEmpty()) out << b->text(); // the title-bar buttons carry no label
    return out;
}
QString status(QWidget *w) { return w->findChild<QLabel *>(QStringLiteral("callWindowStatus"))->text(); }
int lightness(QRgb c) { return qGray(c); }
} // namespace

// A call rig whose call layer lies over a host widget (outside the anonymous
// namespace: the tests' lambdas capture it).
struct CallWindowRig : CallRig {
    QWidget host;
    // Sizes the host and puts the call layer over it.
    CallOverlayWrapper *addLayer(QSize area = {1200, 800}) {
        host.resize(area);
        return new CallOverlayWrapper(calls, &host);
    }
};

class DesktopCallWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The host raises its topmost layer above each layer that comes in;
    // with no call that layer lets the pointer through to them, with a call
    // only its window takes it.
    void pointerPassesTheLayerWithoutACall() {
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(1200, 800);
        auto *overlays = new ui::OverlayHost(&host);
        auto *overlay = new CallOverlayWrapper(r.calls);
        overlays->insertTopmost(overlay);
        auto *layer = new PressCounter;
        overlays->insert(layer);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(600, 400));
        QCOMPARE(layer->presses, 1);

        QVERIFY(r.answer(QStringLiteral("voice")));
        QVERIFY(overlay->window());
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(layer->presses, 2);
    }

    void shownOnlyWhilePlacedConnectingOrConnected() {
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        overlay->setGeometry(r.host.rect());
        r.ring();
        QVERIFY(!overlay->window()); // ringing: the incoming-call page shows it
        QVERIFY(r.wait(r.calls->acceptCall()));
        QVERIFY(overlay->window());
        QCOMPARE(status(overlay->window()), QStringLiteral("正在连接…"));
        QCOMPARE(overlay->window()->geometry(), QRect(QPoint(370, 200), DesktopCallWindow::kVoiceSize));
        r.wait(r.calls->endCall());
        QVERIFY(!overlay->window());
    }

    void controlsPerCallType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("voice") << "voice" << QStringList{"扬声器", "静音", "挂断"};
        QTest::newRow("video") << "video" << QStringList{"视频", "静音", "挂断"};
    }
    void controlsPerCallType() {
        QFETCH(QString, type);
        QFETCH(QStringList, labels);
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        QVERIFY(r.answer(type));
        QCOMPARE(controlLabels(overlay->window()), labels);
        r.calls->toggleMute();
        QVERIFY(controlLabels(overlay->window()).contains(QStringLiteral("取消静音")));
    }

    void outgoingCallEndsWithCancel() {
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        QVERIFY(r.place());
        QCOMPARE(status(overlay->window()), QStringLiteral("正在呼叫…"));
        QVERIFY(controlLabels(overlay->window()).contains(QStringLiteral("取消")));
        overlay->window()->_hangup();
        QVERIFY(r.until([&] { return r.requests(QStringLiteral("/call/%1").arg(r.server().backend().calls.nextId - 1), "DELETE").size() == 1; }));
        QVERIFY(r.until([&] { return !overlay->window(); }));
        QCOMPARE(r.requests("/call/end").size(), 0);
    }

    void timerCountsFromConnectTime() {
        CallWindowRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        r.sched->advance(125'000); // the call ran a while before the window was made
        auto *overlay = r.addLayer();
        QCOMPARE(status(overlay->window()), QStringLiteral("02:05"));
        r.sched->advance(1000);
        QCOMPARE(status(overlay->window()), QStringLiteral("02:06"));
        overlay->window()->setCollapsed(true);
        QCOMPARE(overlay->window()->size(), DesktopCallWindow::kPillSize);
        QCOMPARE(status(overlay->window()), QStringLiteral("02:06"));
    }

    void pillBeforeConnectingReadsInCall() {
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        QVERIFY(r.answer());
        overlay->window()->setCollapsed(true);
        QCOMPARE(status(overlay->window()), QStringLiteral("通话中"));
    }

    void placementIsClampedToTheArea_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QPoint>("drawn");
        QTest::addColumn<QPoint>("stored");
        QTest::newRow("centred") << QSize(1000, 800) << QPoint(0, 0) << QPoint(270, 200) << QPoint(270, 200);
        QTest::newRow("dragged past the right edge") << QSize(1000, 800) << QPoint(900, 0) << QPoint(540, 200)
                                                     << QPoint(1170, 200);
        QTest::newRow("dragged past the top") << QSize(1000, 800) << QPoint(0, -500) << QPoint(270, 0)
                                              << QPoint(270, -300);
        QTest::newRow("area smaller than the window") << QSize(300, 200) << QPoint(0, 0) << QPoint(0, 0)
                                                      << QPoint(-80, -100);
    }
    void placementIsClampedToTheArea() {
        QFETCH(QSize, area);
        QFETCH(QPoint, drag);
        QFETCH(QPoint, drawn);
        QFETCH(QPoint, stored);
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer(area);
        overlay->setGeometry(r.host.rect());
        QVERIFY(r.answer());
        DesktopCallWindow *w = overlay->window();
        w->_onDrag(drag);
        QCOMPARE(*w->storedOffset(), stored);
        QCOMPARE(w->pos(), drawn);
        QCOMPARE(w->drawnPosition(area), drawn);
    }

    // The local view shows a running camera for as long as it lives (see
    // camera_preview_test): turning the camera off must drop it there and
    // then, not when the call ends, and the window shows the crossed-out
    // camera instead; turning it on again makes a fresh view.
    void cameraOffDropsTheLocalViewAtOnce() {
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        QVERIFY(r.connectIncoming(QStringLiteral("video")));
        DesktopCallWindow *w = overlay->window();
        QPointer<QWidget> preview = w->findChild<QWidget *>(QStringLiteral("fakeLocalView"));
        QVERIFY(preview);

        r.calls->toggleVideo();
        QVERIFY(!preview); // gone now, not at the next turn of the event loop
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("fakeLocalView")));
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("callWindowCameraOff")));

        r.calls->toggleVideo();
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("fakeLocalView")));
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("callWindowCameraOff")));
    }

    // Over a green page and a white peer video: the panel's four corners are
    // cut round (the page shows there), and the controls sit on a gradient
    // that darkens the video towards the bottom edge.
    void connectedVideoWindowIsRoundedAndShadedBelow() {
        CallWindowRig r;
        QVERIFY(r.start());
        r.host.setAutoFillBackground(true);
        QPalette green = r.host.palette();
        green.setColor(QPalette::Window, QColor(0, 200, 0));
        r.host.setPalette(green);
        QPalette light = r.host.palette();
        light.setColor(QPalette::Window, Qt::white);
        auto *overlay = r.addLayer();
        overlay->setGeometry(r.host.rect());
        QVERIFY(r.connectIncoming(QStringLiteral("video")));
        DesktopCallWindow *w = overlay->window();
        QCOMPARE(w->size(), DesktopCallWindow::kVideoSize);
        auto *remote = w->findChild<QWidget *>(QStringLiteral("fakeRemoteView"));
        QVERIFY(remote);
        remote->setAutoFillBackground(true);
        remote->setPalette(light);
        r.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.host));
        const QImage shot = r.host.grab().toImage();
        saveGrab(&r.host, QStringLiteral("call_window_video_connected"));
        const QRect g = w->geometry();
        for (const QPoint corner : {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()})
            QCOMPARE(shot.pixel(corner), qRgb(0, 200, 0));
        // One radius in from a corner lies inside the panel.
        QVERIFY(lightness(shot.pixel(g.bottomLeft() + QPoint(DesktopCallWindow::kCornerRadius, -DesktopCallWindow::kCornerRadius))) < 255);
        const int x = g.left() + 60; // left of the controls
        const int above = lightness(shot.pixel(x, g.bottom() - DesktopCallWindow::kControlsHeight - 20));
        const int stripTop = lightness(shot.pixel(x, g.bottom() - DesktopCallWindow::kControlsHeight + 10));
        const int stripBottom = lightness(shot.pixel(x, g.bottom() - 4));
        QCOMPARE(above, 255);
        QVERIFY2(stripTop < above && stripBottom < stripTop,
                 qPrintable(QStringLiteral("%1 / %2 / %3").arg(above).arg(stripTop).arg(stripBottom)));
        QVERIFY(stripBottom < 255 * 2 / 5);
    }

    // The own preview's frame keeps its border whole round its corners: the
    // camera picture stays inside it, the remote video outside it.
    void previewFrameCornersHaveNoGaps() {
        CallWindowRig r;
        QVERIFY(r.start());
        auto *overlay = r.addLayer();
        overlay->setGeometry(r.host.rect());
        QVERIFY(r.connectIncoming(QStringLiteral("video")));
        DesktopCallWindow *w = overlay->window();
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        QPalette red;
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        for (const auto &[name, palette] : {std::pair{"fakeRemoteView", white}, std::pair{"fakeLocalView", red}}) {
            auto *view = w->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY(view);
            view->setAutoFillBackground(true);
            view->setPalette(palette);
        }
        r.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.host));
        auto *frame = w->findChild<QWidget *>(QStringLiteral("callWindowLocalPreview"));
        QVERIFY(frame);
        const QImage shot = r.host.grab().toImage();
        saveGrab(&r.host, QStringLiteral("call_window_preview_frame"));
        const QPoint origin = frame->mapTo(&r.host, QPoint(0, 0));
        const int right = frame->width() - 1, bottom = frame->height() - 1;
        // On the border's arc, 45° round each corner: the border, not the picture.
        for (const QPoint arc : {QPoint(3, 3), QPoint(right - 3, 3), QPoint(3, bottom - 3), QPoint(right - 3, bottom - 3)}) {
            const QRgb c = shot.pixel(origin + arc);
            QVERIFY2(qRed(c) < 160 && qRed(c) - qGreen(c) < 30,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(arc.x()).arg(arc.y()).arg(QColor(c).name())));
        }
        // The very corner lies outside the frame, the middle is the picture.
        QCOMPARE(shot.pixel(origin), shot.pixel(origin - QPoint(2, 0)));
        QCOMPARE(shot.pixel(origin + QPoint(frame->width() / 2, frame->height() / 2)), qRgb(255, 0, 0));
    }
};

LIRUNE_TEST_MAIN(DesktopCallWindowTest)
#include "desktop_call_window_test.moc"
