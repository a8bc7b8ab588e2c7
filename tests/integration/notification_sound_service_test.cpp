// Notification sounds and settings: the stored switches, which kinds sound
// or tap, one sound at a time (freed however it ends), and the push-preview
// setting sent to the server only when it changes.
#include "backend_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/notification_sound_service.h"
#include "core/services/storage/preferences.h"
#include "fake_scheduler.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using platform::PlaybackEnd;
using testserver::TestServer;

// Drives a NotificationSoundService against a test backend, stored preferences and a fake sound
// player. Stored values are read when the service is built, so a test that needs them writes them
// before calling make(). Sounds show up in the fake player's played list and end when a test calls
// finishCurrent(); taps are read from hapticCount(). What reaches the server is checked through
// the requests the backend recorded and the log lines written after its answers. The metatype lets
// PlaybackEnd serve as a test data column.
Q_DECLARE_METATYPE(PlaybackEnd)

class NotificationSoundServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _sched;
    // The members stand in order of creation: the client needs the backend's token, and cleanup()
    // releases them the other way round.
    std::unique_ptr<test::BackendFixture> _be;
    std::shared_ptr<ApiClient> _client;

    // Each call builds a new service over the same client, so a second make() reads the
    // preferences afresh, as a restart would.
    std::unique_ptr<NotificationSoundService> make() { return std::make_unique<NotificationSoundService>(_client); }
    // The reference belongs to the current fixture and must not be kept past cleanup().
    test::FakeSoundPlayers &player() { return *_be->platform->sound; }
    int puts() { return _be->server.requestCount(QStringLiteral("/user/push-settings"), "PUT"); }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    void init() {
        // Created first and released last, so the scheduler outlives the backend and the client.
        _sched = std::make_unique<FakeScheduler>();
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        const auto alice = _be->server.createUser(QStringLiteral("alice"));
        _client = std::make_shared<ApiClient>();
        _client->setToken(_be->server.issueToken(alice.id));
        // Preferences is one instance for the whole process: without this, a switch turned off by
        // one row would still be off in the next.
        Preferences::instance().clear();
        test::clearLog();
    }
    void cleanup() {
        _client.reset();
        _be.reset();
        _sched.reset();
    }

    // Stored values are read at creation: the sound index is clamped, a
    // missing switch is on.
    void loadsStoredSettings() {
        Preferences &prefs = Preferences::instance();
        // The options are stored as indexes: coin 0, crisp 1, none 2. So 7 is clamped down to 2,
        // and the -3 further on is clamped up to 0.
        prefs.setInt(QStringLiteral("notification_sound_type"), 7);
        prefs.setBool(QStringLiteral("notification_group"), false);
        QCOMPARE(make()->state().selectedSound, SoundOption::none);
        prefs.setInt(QStringLiteral("notification_sound_type"), -3);
        // A second service is needed here, because the one above had already read its settings
        // before -3 was stored.
        const auto service = make();
        QCOMPARE(service->state().selectedSound, SoundOption::coin);
        QVERIFY(!service->state().groupNotification);
        QVERIFY(service->state().messageNotification && service->state().inAppVibrate && service->shouldShowPreview());
        QCOMPARE(soundOptionAssetPath(SoundOption::coin), std::optional<QString>(QStringLiteral("sounds/crisp.mp3")));
        QCOMPARE(soundOptionAssetPath(SoundOption::crisp), std::optional<QString>(QStringLiteral("sounds/coin.mp3")));
        QCOMPARE(soundOptionLabel(SoundOption::coin), QStringLiteral("弹钱"));
    }

    void switches_data() {
        QTest::addColumn<QString>("off");
        QTest::addColumn<NotificationType>("type");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("haptic");
        // An empty name writes no preference, so this row shows the defaults: everything on.
        QTest::newRow("all on, group") << "" << NotificationType::groupMessage << true << true;
        QTest::newRow("in-app sound off") << "notification_inapp_sound" << NotificationType::privateMessage << false << true;
        QTest::newRow("in-app sound off, moment") << "notification_inapp_sound" << NotificationType::momentLike << false
                                                  << true;
        // Turning a kind off takes both its sound and its tap, while the in-app sound switch takes
        // the sound alone. The next row shows that this switch leaves channel messages untouched.
        QTest::newRow("private off") << "notification_message" << NotificationType::privateMessage << false << false;
        QTest::newRow("private off, channel") << "notification_message" << NotificationType::channelMessage << true
                                             << true;
        QTest::newRow("moment sound off") << "notification_moment_sound" << NotificationType::momentReply << false
                                          << true;
        QTest::newRow("moments off") << "notification_moment" << NotificationType::momentComment << false << false;
        QTest::newRow("in-app vibrate off") << "notification_inapp_vibrate" << NotificationType::groupMessage << true
                                            << false;
        QTest::newRow("vibrate switch is only stored") << "notification_vibrate" << NotificationType::groupMessage
                                                       << true << true;
        // "none" is not a preference key: switches() turns it into sound index 2. The sound goes,
        // the tap stays.
        QTest::newRow("sound none") << "none" << NotificationType::privateMessage << false << true;
    }
    // Which switches let a kind sound and tap.
    void switches() {
        QFETCH(QString, off);
        QFETCH(NotificationType, type);
        if (off == QLatin1String("none")) Preferences::instance().setInt(QStringLiteral("notification_sound_type"), 2);
        else if (!off.isEmpty()) Preferences::instance().setBool(off, false);
        // Built only after the preference is written, since a later write would not reach this
        // service's state.
        const auto service = make();
        QCoro::waitFor(service->playNotification(type));
        QFETCH(bool, sound);
        // With no sound stored the option is coin, whose asset is sounds/crisp.mp3.
        QCOMPARE(player().played, sound ? QStringList{QStringLiteral("sounds/crisp.mp3")} : QStringList{});
        // A true row needs exactly one tap; two would compare as false and fail it.
        QTEST(service->hapticCount() == 1, "haptic");
    }

    void soundIsFreedHoweverItEnds_data() {
        QTest::addColumn<PlaybackEnd>("end");
        QTest::newRow("completed") << PlaybackEnd::completed;
        QTest::newRow("stopped") << PlaybackEnd::stopped;
        QTest::newRow("failed") << PlaybackEnd::failed;
    }
    // A sound that arrives while one plays is dropped (its tap still
    // happens); once the sound ends in any way the next one plays.
    void soundIsFreedHoweverItEnds() {
        QFETCH(PlaybackEnd, end);
        const auto service = make();
        QCoro::waitFor(service->playNotification(NotificationType::privateMessage));
        QCoro::waitFor(service->playNotification(NotificationType::groupMessage));
        // Two notifications give one sound but two taps, so the tap does not depend on getting the
        // player.
        QCOMPARE(player().played.size(), 1);
        QCOMPARE(service->hapticCount(), 2);
        QVERIFY(service->isPlaying());
        player().finishCurrent(end);
        // The dropped sound was not kept for later either: nothing is playing once the first one
        // ends.
        QVERIFY(!service->isPlaying());
        QCoro::waitFor(service->playNotification(NotificationType::groupMessage));
        QCOMPARE(player().played.size(), 2);
    }

    // A preview takes the player: the notification sound it interrupts frees it.
    void previewInterruptsAndFrees() {
        const auto service = make();
        QCoro::waitFor(service->playNotification(NotificationType::privateMessage));
        // Unlike playNotification(), a preview does not give way to a sound in progress, so played
        // holds both paths in order.
        QCoro::waitFor(service->previewSound(SoundOption::crisp));
        QCOMPARE(player().played, (QStringList{QStringLiteral("sounds/crisp.mp3"), QStringLiteral("sounds/coin.mp3")}));
        // finishCurrent() was never called for the preview, yet isPlaying() is false: it does not
        // count previews.
        QVERIFY(!service->isPlaying());
        // Previewing none starts nothing, so the count stays at 2.
        QCoro::waitFor(service->previewSound(SoundOption::none));
        QCOMPARE(player().played.size(), 2);
    }

    // Saving stores every switch; only a change of the preview switch goes to
    // the server, and a refusal is not reported as synced.
    void saveSettings() {
        const auto service = make();
        // saveSettings() takes the complete settings, so the test edits a copy of the current
        // state to keep the other switches as they are.
        NotificationSoundSettings s = service->state();
        s.groupNotification = false;
        s.selectedSound = SoundOption::crisp;
        // showPreview is unchanged here, so nothing is sent. An extra request would show up in the
        // final puts() count.
        QCoro::waitFor(service->saveSettings(s));
        QCOMPARE(service->state(), s);
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("notification_group")), std::optional(false));
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("notification_sound_type")), std::optional<qint64>(1));
        QCOMPARE(make()->state(), s); // read back by a new service

        s.showPreview = false;
        QCoro::waitFor(service->saveSettings(s));
        // The request is waited for on its own, as the end of saveSettings() is not taken as proof
        // that it arrived.
        QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/push-settings"), 1));
        QCOMPARE(_be->server.lastRequest(QStringLiteral("/user/push-settings"))->body,
                 QByteArray("{\"show_preview\":false}"));
        QVERIFY(TestServer::waitUntil([] {
            return test::logContains(QStringLiteral("[NotificationService] Push settings synced: showPreview=false"));
        }));

        // Set before the save, so that the refusal meets the very next PUT.
        _be->server.failNext("PUT", QStringLiteral("/user/push-settings"), 500);
        // showPreview is false by now and true in the defaults, so this save is a change and
        // causes the second PUT.
        QCoro::waitFor(service->saveSettings(NotificationSoundSettings{})); // back to the defaults
        QVERIFY(_be->server.waitForRequests(QStringLiteral("/user/push-settings"), 2));
        QCOMPARE(_be->server.lastRequest(QStringLiteral("/user/push-settings"))->body,
                 QByteArray("{\"show_preview\":true}"));
        QVERIFY(TestServer::waitUntil(
            [] { return test::logContains(QStringLiteral("[NotificationService] Failed to sync push settings: 500")); }));
        // Checked only after the failure was logged, when the answer has been handled; earlier, a
        // missing line would prove nothing. The first sync logged showPreview=false, so it cannot
        // match.
        QVERIFY(!test::logContains(QStringLiteral("showPreview=true")));
        QVERIFY(service->shouldShowPreview()); // the local choice stays
        // One PUT for false and one for true: the first save sent none, and the refused one has
        // not been repeated.
        QCOMPARE(puts(), 2);
    }
};

// The .moc include that follows is required because the Q_OBJECT class is defined in this .cpp.
LIRUNE_TEST_MAIN(NotificationSoundServiceTest)
#include "notification_sound_service_test.moc"
