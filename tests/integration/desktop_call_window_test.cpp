// The floating call window over a call service driven through its states.
#include "call_rig.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_overlay_wrapper.h"
#include "features/call/widgets/desktop_call_window.h"
#include "core/ui/overlay_host.h"
#include "test_main.h"

#include <QLabel>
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
} // namespace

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
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(1200, 800);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
        overlay->setGeometry(host.rect());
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
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(1200, 800);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
        QVERIFY(r.answer(type));
        QCOMPARE(controlLabels(overlay->window()), labels);
        r.calls->toggleMute();
        QVERIFY(controlLabels(overlay->window()).contains(QStringLiteral("取消静音")));
    }

    void outgoingCallEndsWithCancel() {
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(1200, 800);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
        QVERIFY(r.place());
        QCOMPARE(status(overlay->window()), QStringLiteral("正在呼叫…"));
        QVERIFY(controlLabels(overlay->window()).contains(QStringLiteral("取消")));
        overlay->window()->_hangup();
        QVERIFY(r.until([&] { return r.requests(QStringLiteral("/call/%1").arg(r.server().backend().calls.nextId - 1), "DELETE").size() == 1; }));
        QVERIFY(r.until([&] { return !overlay->window(); }));
        QCOMPARE(r.requests("/call/end").size(), 0);
    }

    void timerCountsFromConnectTime() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        r.sched->advance(125'000); // the call ran a while before the window was made
        QWidget host;
        host.resize(1200, 800);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
        QCOMPARE(status(overlay->window()), QStringLiteral("02:05"));
        r.sched->advance(1000);
        QCOMPARE(status(overlay->window()), QStringLiteral("02:06"));
        overlay->window()->setCollapsed(true);
        QCOMPARE(overlay->window()->size(), DesktopCallWindow::kPillSize);
        QCOMPARE(status(overlay->window()), QStringLiteral("02:06"));
    }

    void pillBeforeConnectingReadsInCall() {
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(1200, 800);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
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
        CallRig r;
        QVERIFY(r.start());
        QWidget host;
        host.resize(area);
        auto *overlay = new CallOverlayWrapper(r.calls, &host);
        overlay->setGeometry(host.rect());
        QVERIFY(r.answer());
        DesktopCallWindow *w = overlay->window();
        w->_onDrag(drag);
        QCOMPARE(*w->storedOffset(), stored);
        QCOMPARE(w->pos(), drawn);
        QCOMPARE(w->drawnPosition(area), drawn);
    }
};

LIRUNE_TEST_MAIN(DesktopCallWindowTest)
#include "desktop_call_window_test.moc"
