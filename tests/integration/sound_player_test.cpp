#include "test_main.h" // Qt before coroutine headers (moc)

#include "media_sound_player.h"

#include <QCoroTask>
#include <QFile>

using namespace lirune;
using platform::PlaybackEnd;

// The real player with the application's own sounds (GStreamer plays without
// a sound device).
class SoundPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assetsArePackaged_data() {
        QTest::addColumn<QString>("asset");
        QTest::newRow("coin") << "sounds/coin.mp3";
        QTest::newRow("crisp") << "sounds/crisp.mp3";
        QTest::newRow("ringtone") << "sounds/ringtone.mp3";
    }
    void assetsArePackaged() {
        QFETCH(QString, asset);
        QVERIFY(QFile::exists(QStringLiteral(":/assets/") + asset));
    }

    void playsToTheEnd() {
        linux_platform::MediaSoundPlayer player;
        auto task = player.play(QStringLiteral("sounds/crisp.mp3"), false);
        QVERIFY(player.isPlaying());
        QCOMPARE(QCoro::waitFor(task), PlaybackEnd::completed);
        QVERIFY(!player.isPlaying());
    }

    // A sound that fails or is interrupted frees the player for the next one.
    void failureAndInterruptionFreeThePlayer() {
        linux_platform::MediaSoundPlayer player;
        QCOMPARE(QCoro::waitFor(player.play(QStringLiteral("/nonexistent/x.mp3"), false)), PlaybackEnd::failed);
        QVERIFY(!player.isPlaying());
        auto first = player.play(QStringLiteral("sounds/ringtone.mp3"), false);
        auto second = player.play(QStringLiteral("sounds/coin.mp3"), false);
        QCOMPARE(QCoro::waitFor(first), PlaybackEnd::stopped);
        QCOMPARE(QCoro::waitFor(second), PlaybackEnd::completed);
    }

    // Players made by the plug-in are independent: a tone played to its end
    // on one leaves the looping ringtone of another playing.
    void playersAreIndependent() {
        linux_platform::MediaSoundPlayers players;
        const auto ringtone = players.create();
        const auto tones = players.create();
        auto ringing = ringtone->play(QStringLiteral("sounds/ringtone.mp3"), true);
        QCOMPARE(QCoro::waitFor(tones->play(QStringLiteral("sounds/coin.mp3"), false)), PlaybackEnd::completed);
        QVERIFY(ringtone->isPlaying());
        ringtone->stop();
        QCOMPARE(QCoro::waitFor(ringing), PlaybackEnd::stopped);
    }
};

LIRUNE_TEST_MAIN(SoundPlayerTest)
#include "sound_player_test.moc"
