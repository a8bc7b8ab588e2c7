#include "backend_fixture.h"
#include "core/platform/platform_registry.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/voice_bubble.h"
#include "features/chat/widgets/message_bubble/voice_note_files.h"
#include "qt_media_playback.h"
#include "test_main.h"

#include <QFile>

using namespace lirune;

// Media served by the test backend, played through the real multimedia
// backend (GStreamer plays without a sound device).
class MediaPlaybackSmokeTest : public QObject {
    Q_OBJECT
    test::BackendFixture _backend;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_backend.start());
        platform::registry().registerPlugin(std::make_shared<linux_platform::QtMediaPlayback>());
    }

    // A voice note is downloaded over TLS, played from its local copy to the end.
    void voiceNotePlaysToTheEnd() {
        const QString name = QStringLiteral("0123456789abcdef0123456789abcdef.mp3");
        QVERIFY(QFile::copy(QStringLiteral(":/assets/sounds/crisp.mp3"), _backend.server.uploadDir() + "/" + name));
        MessageItem m;
        m.id = QStringLiteral("smoke-voice");
        m.type = MessageItemType::voice;
        m.mediaUrl = QStringLiteral("/uploads/") + name;
        m.duration = 500;
        VoicePlayback voice;
        voice.toggle(m, nullptr, {});
        QTRY_VERIFY_WITH_TIMEOUT(voice.isPlaying(), 20000);
        QCOMPARE(voice.source(), VoiceNoteFiles::localPathFor(_backend.server.origin() + QStringLiteral("/uploads/") + name, m.id));
        QTRY_VERIFY_WITH_TIMEOUT(!voice.isPlaying(), 20000);
        QCOMPARE(_backend.server.requestCount(QStringLiteral("/uploads/") + name), 1);
    }
};

LIRUNE_TEST_MAIN(MediaPlaybackSmokeTest)
#include "media_playback_smoke_test.moc"
