/*
 * Drives the voice recording overlay with mouse drags, dragBy() calls and a click, and checks its
 * cancel state, marker size, callbacks, time text and waveform geometry. Animations run on a
 * FakeScheduler, so a case moves time with advance() before it reads a settled size. Outside the
 * screenshot case the overlay gets a null service; that case starts a recording first and lets the
 * overlay show it.
 */
#include <QObject>

#include "fake_platform.h"
#include "fake_scheduler.h"
#include "features/chat/services/voice_record_service.h"
#include "features/chat/widgets/voice_record_overlay.h"
#include "shared/widgets/haptic_feedback.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QFile>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

class VoiceRecordOverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Let go beyond −80 px cancels; exactly −80, or back before letting go, keeps.
    void dragToCancel_data() {
        // Moves are relative steps along x, added up from the press point. {-40, -41} sums to -81,
        // one pixel past the limit, while {-100, 50} passes it and ends at -50.
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("-80 keeps") << QList<double>{-30, -50} << false;
        QTest::newRow("-81 cancels") << QList<double>{-40, -41} << true;
        QTest::newRow("-100 then back to -50 keeps") << QList<double>{-100, 50} << false;
        QTest::newRow("to the right keeps") << QList<double>{120} << false;
    }
    void dragToCancel() {
        QFETCH(QList<double>, moves);
        QFETCH(bool, cancelled);
        FakeScheduler sched;
        int cancels = 0, sends = 0;
        VoiceRecordOverlay overlay(nullptr, [&] { ++sends; }, [&] { ++cancels; });
        overlay.resize(700, VoiceRecordOverlay::kHeight);
        overlay.show();
        QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(400, 30));
        double x = 400;
        for (double dx : moves) {
            x += dx;
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 30), overlay.mapToGlobal(QPointF(x, 30)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(&overlay, &move);
        }
        QCOMPARE(overlay.isCancelling(), cancelled);
        // The release is at the last move's x, so it adds no travel of its own: for {-30, -50}
        // both are at 400 - 80 = 320.
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(int(x), 30));
        QCOMPARE(cancels, cancelled ? 1 : 0);
        QCOMPARE(sends, 0);
        QCOMPARE(overlay.dragOffset(), 0.0);
        QVERIFY(!overlay.isCancelling());
        sched.advance(300);
        QCOMPARE(overlay.markerSize(), 44.0);
    }

    void markerGrowsWhileCancelling() {
        FakeScheduler sched;
        VoiceRecordOverlay overlay(nullptr, {}, {});
        overlay.dragBy(-100);
        sched.advance(300);
        QCOMPARE(overlay.markerSize(), 56.0);
        // dragBy() adds to the offset: -100 + 50 = -50 is inside the limit again, so the marker
        // shrinks without a release.
        overlay.dragBy(50);
        sched.advance(300);
        QCOMPARE(overlay.markerSize(), 44.0);
    }

    void sendGivesAHapticThenSends() {
        FakeScheduler sched;
        int sends = 0;
        // The counts are static and shared by the cases of this program, so a leftover impact
        // would break the comparison with 1.
        HapticFeedback::resetCounts();
        VoiceRecordOverlay overlay(nullptr, [&] { ++sends; }, {});
        overlay.resize(600, VoiceRecordOverlay::kHeight);
        overlay.sendButton()->click();
        QCOMPARE(sends, 1);
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
    }

    void waveformBars_data() {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("silence") << 0.0 << QList<double>{8, 8, 8, 8, 8};
        QTest::newRow("full") << 1.0 << QList<double>{20, 24.8, 29.6, 29.6, 24.8};
    }
    void waveformBars() {
        QFETCH(double, amplitude);
        QFETCH(QList<double>, heights);
        const QList<QRectF> bars = WaveformPainter::bars(QSizeF(60, 40), amplitude);
        // Bar centres are 10.5 apart around 30, the middle of the 60 wide area.
        const QList<double> xs{9, 19.5, 30, 40.5, 51};
        QCOMPARE(bars.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(qAbs(bars[i].height() - heights[i]) < 1e-9, qPrintable(QString::number(bars[i].height())));
            QVERIFY(qAbs(bars[i].center().x() - xs[i]) < 1e-9);
            QVERIFY(qAbs(bars[i].center().y() - 20) < 1e-9);
        }
    }

    // A running recording as the user sees it.
    void screenshot() {
        FakeScheduler sched;
        auto recorder = std::make_shared<FakeAudioRecorder>();
        // The service gets a raw pointer, so the recorder has to outlive it; being declared first,
        // it is destroyed later.
        auto service = std::make_shared<VoiceRecordService>(recorder.get());
        QVERIFY(QCoro::waitFor(service->startRecording()));
        recorder->dbfs = -20.0;
        // 59.5 s must read 00:59: the time text drops the half second and does not round up to
        // 01:00.
        sched.advance(59 * 1000 + 500);
        VoiceRecordOverlay overlay(service, {}, {});
        overlay.resize(720, VoiceRecordOverlay::kHeight);
        overlay.show();
        QCOMPARE(overlay.timeText(), QStringLiteral("00:59"));
        QVERIFY(!saveGrab(&overlay, QStringLiteral("voice_record_overlay")).isEmpty());
        overlay.dragBy(-90);
        sched.advance(300);
        QVERIFY(!saveGrab(&overlay, QStringLiteral("voice_record_overlay_cancelling")).isEmpty());
        // Copied before the cancel, because the path is needed afterwards to check that the file
        // is gone.
        const QString path = *recorder->recordingPath;
        QCoro::waitFor(service->cancelRecording());
        QVERIFY(!QFile::exists(path));
    }
};

LIRUNE_TEST_MAIN(VoiceRecordOverlayTest)
#include "voice_record_overlay_test.moc"
