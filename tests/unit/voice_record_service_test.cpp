/*
 * Drives the voice recording service with a fake recorder and a fake clock, so minutes of
 * recording pass at once. A test starts a recording, advances the clock, and then stops, cancels
 * or disposes. It checks the service's state, the recorder's counters and whether the file is
 * still on disk. Where a recording is kept, the file really exists in the app's temporary folder,
 * and a test that receives it deletes it itself.
 */
#include <QObject>

#include "core/utils/app_temp_dir.h"
#include "fake_platform.h"
#include "fake_scheduler.h"
#include "features/chat/services/voice_record_service.h"
#include "test_main.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// The member order matters. The service gets a bare pointer to the recorder, so the recorder is
// created before it and destroyed after it, and the scheduler outlives both.
struct VoiceRig {
    FakeScheduler sched;
    std::shared_ptr<FakeAudioRecorder> recorder = std::make_shared<FakeAudioRecorder>();
    std::shared_ptr<VoiceRecordService> service = std::make_shared<VoiceRecordService>(recorder.get());

    bool start() { return QCoro::waitFor(service->startRecording()); }
    // Empty when the recording was too short or when there is nothing to hand over.
    std::optional<VoiceRecordData> stop() { return QCoro::waitFor(service->stopRecording()); }
};

} // namespace

class VoiceRecordServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Under a second the file goes and nothing is answered; from a second on
    // the file and its length are.
    void stopAfter_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("kept");
        QTest::newRow("0.8 s") << qint64(800) << false;
        QTest::newRow("0.999 s") << qint64(999) << false;
        QTest::newRow("1.0 s") << qint64(1000) << true;
        QTest::newRow("12.3 s") << qint64(12300) << true;
    }
    void stopAfter() {
        QFETCH(qint64, ms);
        QFETCH(bool, kept);
        VoiceRig r;
        QVERIFY(r.start());
        QCOMPARE(r.service->state().state, RecordingState::recording);
        // The path is copied because it is needed after the stop, to see whether the file is still
        // there.
        const QString path = *r.recorder->recordingPath;
        QVERIFY(isInAppTemporaryDirectory(path));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("voice_")));
        QVERIFY(path.endsWith(QStringLiteral(".m4a")));
        QCOMPARE(r.recorder->lastSettings->bitRate, 128000);
        QCOMPARE(r.recorder->lastSettings->sampleRate, 44100);
        QCOMPARE(r.recorder->lastSettings->channels, 1);
        // The length comes from the fake clock, so the 0.999 s and 1.0 s rows hit the limit
        // exactly.
        r.sched.advance(ms);
        const std::optional<VoiceRecordData> data = r.stop();
        QCOMPARE(data.has_value(), kept);
        QCOMPARE(QFile::exists(path), kept);
        if (kept) {
            QCOMPARE(data->path, path);
            QCOMPARE(data->durationMs, ms);
            QFile::remove(path);
        }
        // Kept or thrown away, the recording leaves the same state behind: idle, zero seconds,
        // zero level and no error.
        QCOMPARE(r.service->state(), (VoiceRecordState{RecordingState::idle, 0, 0.0, std::nullopt}));
    }

    void stopWhileIdleChangesNothing() {
        VoiceRig r;
        // The spy shows that an idle stop sends no state change, and the counter below that the
        // recorder is not asked to stop either.
        QSignalSpy changes(r.service.get(), &VoiceRecordService::stateChanged);
        QVERIFY(!r.stop());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(r.recorder->stops, 0);
    }

    // The level read every 100 ms: −60 dBFS and below is 0, 0 dBFS is 1.
    void levels_data() {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        QTest::newRow("-160") << -160.0 << 0.0;
        QTest::newRow("-60") << -60.0 << 0.0;
        QTest::newRow("-30") << -30.0 << 0.5;
        QTest::newRow("-6") << -6.0 << 0.9;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("above full scale") << 3.0 << 1.0;
    }
    void levels() {
        QFETCH(double, dbfs);
        QFETCH(double, level);
        VoiceRig r;
        // A first reading of -45 gives 15 / 60 = 0.25. Without it, the rows that expect 0 would
        // also pass if the level had never been read.
        r.recorder->dbfs = -45.0;
        QVERIFY(r.start());
        r.sched.advance(100);
        QCOMPARE(r.service->state().amplitude, 0.25);
        r.recorder->dbfs = dbfs;
        r.sched.advance(100);
        // An absolute tolerance is used because the comparison of doubles in QCOMPARE is relative
        // and of no use for an expected 0.
        QVERIFY(qAbs(r.service->state().amplitude - level) < 1e-9);
        // A failed reading keeps the last level.
        r.recorder->dbfs.reset();
        r.sched.advance(100);
        QVERIFY(qAbs(r.service->state().amplitude - level) < 1e-9);
        // Only 300 ms have passed so far. This brings the recording to 1300 ms, over the one
        // second below which stop() answers nothing.
        r.sched.advance(1000);
        const auto data = r.stop();
        QVERIFY(data);
        QCOMPARE(r.service->state().amplitude, 0.0);
        QFile::remove(data->path);
    }

    void elapsedSeconds() {
        VoiceRig r;
        QVERIFY(r.start());
        // Whole seconds are counted and the rest is cut off: 59400 ms is 59. The 600 ms added
        // below make it 60000 ms, which shows as 01:00. The state counts in seconds, while the
        // finished recording gives milliseconds.
        r.sched.advance(59 * 1000 + 400);
        QCOMPARE(r.service->state().duration, qint64(59));
        QCOMPARE(VoiceRecordService::formatDuration(r.service->state().duration), QStringLiteral("00:59"));
        r.sched.advance(600);
        QCOMPARE(VoiceRecordService::formatDuration(r.service->state().duration), QStringLiteral("01:00"));
        QVERIFY(r.stop());
    }

    // Minutes and seconds are both padded to two digits, so 65 seconds are one minute and five
    // seconds, "01:05".
    void durationText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << qint64(7) << "00:07";
        QTest::newRow("59") << qint64(59) << "00:59";
        QTest::newRow("60") << qint64(60) << "01:00";
        QTest::newRow("65") << qint64(65) << "01:05";
        QTest::newRow("300") << qint64(300) << "05:00";
    }
    void durationText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(VoiceRecordService::formatDuration(seconds), text);
    }

    // Refusals leave the state where it was with the reason; the next start
    // clears it.
    void startRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("recorderFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("settingsOpened");
        using P = platform::MicPermission;
        QTest::newRow("permanently denied") << int(P::permanentlyDenied) << int(P::granted) << true << false
                                            << "麦克风权限被拒绝，请在设置中开启" << 1;
        QTest::newRow("denied after asking") << int(P::denied) << int(P::denied) << true << false
                                             << "需要麦克风权限才能录音" << 0;
        QTest::newRow("permanently denied when asked") << int(P::restricted) << int(P::permanentlyDenied) << true
                                                       << false << "麦克风权限被拒绝，请在设置中开启" << 1;
        QTest::newRow("no input device") << int(P::granted) << int(P::granted) << false << false << "无法访问麦克风" << 0;
        QTest::newRow("recorder fails") << int(P::granted) << int(P::granted) << true << true << "录音启动失败" << 0;
    }
    void startRefusals() {
        QFETCH(int, status);
        QFETCH(int, answer);
        QFETCH(bool, input);
        QFETCH(bool, recorderFails);
        QFETCH(QString, error);
        QFETCH(int, settingsOpened);
        VoiceRig r;
        r.recorder->status = platform::MicPermission(status);
        r.recorder->requestAnswer = platform::MicPermission(answer);
        r.recorder->hasInput = input;
        // The recorder's own reason does not reach the state, which shows the general text from
        // the table.
        if (recorderFails) r.recorder->startFailure = QStringLiteral("device busy");
        QVERIFY(!r.start());
        QCOMPARE(r.service->state().state, RecordingState::idle);
        QCOMPARE(r.service->state().error, std::optional<QString>(error));
        QCOMPARE(r.recorder->settingsOpened, settingsOpened);
        QVERIFY(!r.recorder->recordingPath);

        // The causes are removed on the same service, so the second start shows that a refusal
        // does not block later recordings.
        r.recorder->status = platform::MicPermission::granted;
        r.recorder->hasInput = true;
        r.recorder->startFailure.reset();
        QVERIFY(r.start());
        QCOMPARE(r.service->state().error, std::nullopt);
        r.sched.advance(1500);
        const auto data = r.stop();
        QVERIFY(data);
        QFile::remove(data->path);
    }

    // The limit stops the recorder; the recording is kept for the page's next
    // stop, once.
    void limitKeepsTheRecording() {
        VoiceRig r;
        QVERIFY(r.start());
        const QString path = *r.recorder->recordingPath;
        QSignalSpy changes(r.service.get(), &VoiceRecordService::stateChanged);
        // One second before the limit of 300 the recorder must still be running.
        r.sched.advance(299 * 1000);
        QCOMPARE(r.recorder->stops, 0);
        r.sched.advance(1000);
        // Lets work that the limit has queued finish before the results are checked.
        r.sched.flush();
        QCOMPARE(r.recorder->stops, 1);
        QCOMPARE(r.service->state().state, RecordingState::idle);
        QVERIFY(QFile::exists(path));
        // The service is already idle here, yet this stop still answers with the full 300000 ms.
        // The one after it answers nothing, so the same recording cannot be handed over twice.
        const auto data = r.stop();
        QVERIFY(data);
        QCOMPARE(data->path, path);
        QCOMPARE(data->durationMs, qint64(300000));
        QVERIFY(!r.stop());
        QFile::remove(path);
    }

    // A cancel throws the file away, the limit's kept one too.
    void cancelDeletesTheFile_data() {
        QTest::addColumn<qint64>("ms");
        QTest::newRow("while recording") << qint64(5000);
        // At 300 seconds the limit has already stopped the recorder and kept the file, so the
        // cancel starts from idle.
        QTest::newRow("after the limit") << qint64(300 * 1000);
    }
    void cancelDeletesTheFile() {
        QFETCH(qint64, ms);
        VoiceRig r;
        QVERIFY(r.start());
        const QString path = *r.recorder->recordingPath;
        r.sched.advance(ms);
        r.sched.flush();
        QCoro::waitFor(r.service->cancelRecording());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(r.service->state(), (VoiceRecordState{RecordingState::idle, 0, 0.0, std::nullopt}));
        // The record is dropped along with the file; otherwise this stop would answer with a path
        // that no longer exists.
        QVERIFY(!r.stop());
    }

    void disposeActsOnce() {
        VoiceRig r;
        QVERIFY(r.start());
        const QString path = *r.recorder->recordingPath;
        r.service->dispose();
        r.service->dispose();
        QCOMPARE(r.recorder->disposals, 1);
        // A timer left behind would call into a service that is already disposed.
        QCOMPARE(r.sched.pendingTimers(), 0);
        QFile::remove(path);
    }
};

LIRUNE_TEST_MAIN(VoiceRecordServiceTest)
#include "voice_record_service_test.moc"
