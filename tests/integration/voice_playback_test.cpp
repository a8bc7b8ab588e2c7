/*
 * Plays voice notes through VoicePlayback with a fake media player and a local HTTP server in
 * place of real sound and network. A toggle prepares the note, fetches its file and hands a source
 * to a player, which VoicePlayerSlot then reports as the active one. The tests read the result
 * from the player's recorded sources and calls, the server's request counts and the log. The slot,
 * the known local files and the log are shared across tests, so init() clears the files and the
 * log and registers a new fake each time.
 */
#include "bubble_context_stub.h"
#include "core/platform/platform_registry.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "fake_media_playback.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/voice_bubble.h"
#include "features/chat/widgets/message_bubble/voice_note_files.h"
#include "features/chat/widgets/message_bubble/voice_player_slot.h"
#include "loopback_http_fixture.h"
#include "test_main.h"

#include <QFile>

using namespace lirune;
using lirune::test::FakeMediaPlayback;
using lirune::test::FakeMediaPlayer;
using lirune::test::LoopbackHttpFixture;

// Voice notes: one plays at a time across all bubbles, each is downloaded
// once into a local copy (streamed when that fails), and a bubble that goes
// away stops its sound.
class VoicePlaybackTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeMediaPlayback> _playback;
    // Made anew for each test, so routes and request counts do not carry over.
    std::unique_ptr<LoopbackHttpFixture> _http;

    // The id and the path both matter to the tests: the local file is named after them, so id "va"
    // with path "/v/a.m4a" ends up as "voice_va.m4a".
    MessageItem voiceMessage(const QString &id, const QString &path) const {
        MessageItem m;
        m.id = id;
        m.chatId = QStringLiteral("c-1");
        m.type = MessageItemType::voice;
        m.mediaUrl = _http->url(path);
        m.duration = 4000;
        m.seq = 2;
        return m;
    }
    // Plays a note and waits until it has been handed to its player.
    static FakeMediaPlayer *startAndWait(VoicePlayback &v, const MessageItem &m, QWidget *context = nullptr) {
        v.toggle(m, context, {});
        // Preparing ends on success and on failure alike, so this also serves the streaming cases.
        // A timeout gives null, which callers check. The toggle before it would pause a note that
        // is already playing, so call this only for one that is idle or paused.
        if (!QTest::qWaitFor([&] { return !v.isPreparing(); })) return nullptr;
        // The cast holds because init() registers the fake as the media playback plugin.
        return static_cast<FakeMediaPlayer *>(VoicePlayerSlot::instance().activePlayer());
    }

private Q_SLOTS:
    void init() {
        _playback = std::make_shared<FakeMediaPlayback>();
        // Registered before a test creates its first player, so that the players come from this
        // fake.
        platform::registry().registerPlugin(_playback);
        _http = std::make_unique<LoopbackHttpFixture>();
        VoiceNoteFiles::forgetForTests();
        test::clearLog();
    }

    // Starting B stops A; pausing and restarting B keeps B and leaves A alone.
    void onePlaysAtATime() {
        _http->route("/v/a.m4a", {200, "aaaa"});
        // The second note has another extension on purpose: the local copy must keep ".aac" and
        // not take a fixed one.
        _http->route("/v/b.aac", {200, "bbbb"});
        const MessageItem a = voiceMessage(QStringLiteral("va"), QStringLiteral("/v/a.m4a"));
        const MessageItem b = voiceMessage(QStringLiteral("vb"), QStringLiteral("/v/b.aac"));
        VoicePlayback stateA, stateB;
        FakeMediaPlayer *playerA = startAndWait(stateA, a);
        QVERIFY(playerA);
        QVERIFY(stateA.isPlaying());
        QCOMPARE(VoicePlayerSlot::instance().activeMessageId(), QStringLiteral("va"));
        QVERIFY(playerA->sources.last().endsWith(QStringLiteral("/voice_va.m4a")));

        FakeMediaPlayer *playerB = startAndWait(stateB, b);
        QVERIFY(playerB && playerB != playerA);
        QCOMPARE(playerA->calls.last(), QStringLiteral("stop"));
        QVERIFY(!stateA.isPlaying());
        QVERIFY(stateB.isPlaying());
        QCOMPARE(VoicePlayerSlot::instance().activeMessageId(), QStringLiteral("vb"));
        QVERIFY(playerB->sources.last().endsWith(QStringLiteral("/voice_vb.aac")));

        // A snapshot of A's calls, compared after B was paused and restarted, shows that neither
        // step reached A's player.
        const QStringList callsOfA = playerA->calls;
        stateB.toggle(b, nullptr, {});
        QVERIFY(!stateB.isPlaying());
        QCOMPARE(playerB->calls.last(), QStringLiteral("pause"));
        // The same player comes back, so a pause keeps it and the restart does not build a new
        // one.
        QCOMPARE(startAndWait(stateB, b), playerB);
        QVERIFY(stateB.isPlaying());
        QCOMPARE(VoicePlayerSlot::instance().activeMessageId(), QStringLiteral("vb"));
        QCOMPARE(playerA->calls, callsOfA);
        // Each start hands the source over again.
        QCOMPARE(playerB->calls.mid(playerB->calls.size() - 2), (QStringList{"source", "play"}));
        // B was started twice but fetched once; the restart used the local copy.
        QCOMPARE(_http->count("/v/b.aac"), 1);
    }

    // A note whose download fails is streamed from its address.
    void failedDownloadStreams_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Three ways to fail. The second has status 200 but no bytes, and counts as a failed
        // download all the same.
        QTest::newRow("not found") << 404 << QByteArray("gone");
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("server error") << 503 << QByteArray("busy");
    }
    void failedDownloadStreams() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _http->route("/v/s.m4a", {status, body});
        // The status becomes part of the id, for example "vs-404", so the rows do not share a
        // local file name.
        const MessageItem m = voiceMessage(QStringLiteral("vs-%1").arg(status), QStringLiteral("/v/s.m4a"));
        VoicePlayback v;
        FakeMediaPlayer *player = startAndWait(v, m);
        QVERIFY(player);
        // The remote address must be the one and only source: no local file is tried first.
        QCOMPARE(player->sources, QStringList{_http->url(QStringLiteral("/v/s.m4a"))});
        QVERIFY(test::logContains(QStringLiteral("download status=%1").arg(status)));
        QVERIFY(test::logContains(QStringLiteral("streaming: ")));
        // Nothing may stay at the local path, or a later play could take it for the finished note.
        QVERIFY(!QFile::exists(VoiceNoteFiles::localPathFor(*m.mediaUrl, m.id)));
    }

    // The same note played twice in a run, also from a rebuilt row, is
    // downloaded once.
    void downloadsOnce() {
        // The path has no extension, so the ".m4a" expected below is the default for the local
        // name.
        _http->route("/v/once", {200, "onceonce"});
        const MessageItem m = voiceMessage(QStringLiteral("vo"), QStringLiteral("/v/once"));
        {
            VoicePlayback v;
            QVERIFY(startAndWait(v, m));
            // Pauses the note, so that the next start is a real restart.
            v.toggle(m, nullptr, {});
            QVERIFY(startAndWait(v, m));
        }
        // The first state object is gone here, so the local copy must be known outside
        // VoicePlayback. Three starts in all lead to one request.
        VoicePlayback rebuilt;
        FakeMediaPlayer *player = startAndWait(rebuilt, m);
        QVERIFY(player);
        QVERIFY(player->sources.last().endsWith(QStringLiteral("/voice_vo.m4a")));
        QCOMPARE(_http->count("/v/once"), 1);
    }

    // A playing row that goes away stops its sound and gives up the slot;
    // a row that does not hold the slot leaves it alone.
    void removedRowStops() {
        _http->route("/v/r1", {200, "r1"});
        _http->route("/v/r2", {200, "r2"});
        const MessageItem m1 = voiceMessage(QStringLiteral("r1"), QStringLiteral("/v/r1"));
        const MessageItem m2 = voiceMessage(QStringLiteral("r2"), QStringLiteral("/v/r2"));
        test::BubbleContextStub row1, row2;
        QVERIFY(startAndWait(row1.state<VoicePlayback>(), m1));
        QCOMPARE(_playback->living.size(), 1);
        row1.dropStates();
        // The player itself has to be destroyed, not just stopped: the fake's list of living
        // players is empty.
        QVERIFY(_playback->living.isEmpty());
        QVERIFY(VoicePlayerSlot::instance().activeMessageId().isEmpty());
        QVERIFY(!VoicePlayerSlot::instance().activePlayer());

        // The second half checks ownership of the slot. This state plays r1 and pauses it, then r2
        // takes the slot.
        auto idle = std::make_unique<VoicePlayback>();
        QVERIFY(startAndWait(*idle, m1));
        idle->toggle(m1, nullptr, {}); // paused, still holds a player
        QVERIFY(startAndWait(row2.state<VoicePlayback>(), m2));
        // Destroying the old holder must not clear the slot: if it did so without checking who
        // holds it, the id below would be empty although r2 is playing.
        idle.reset();
        QCOMPARE(VoicePlayerSlot::instance().activeMessageId(), QStringLiteral("r2"));
    }

    // A player failure shows "播放失败: " with the error and the note stops.
    void playbackFailureIsShown() {
        _http->route("/v/f", {200, "ff"});
        QWidget root;
        // The overlay host is set up on the widget that is passed as the context of the toggle,
        // and the message is read back from that same widget.
        new ui::OverlayHost(&root);
        const MessageItem m = voiceMessage(QStringLiteral("vf"), QStringLiteral("/v/f"));
        VoicePlayback v;
        FakeMediaPlayer *player = startAndWait(v, m, &root);
        QVERIFY(player);
        // Raised straight from the player after the start, so the failure comes from playback and
        // not from the download.
        player->events.failed(QStringLiteral("decoder missing"));
        QVERIFY(!v.isPlaying());
        QCOMPARE(ui::MessageBar::currentText(&root), QStringLiteral("播放失败: decoder missing"));
        QVERIFY(test::logContains(QStringLiteral("Play error: decoder missing")));
        ui::MessageBar::clear(&root);
    }

    // Every bubble shows the same bars; progress past the end lights them all.
    void waveform_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("active");
        // With 20 bars over 4000, a bar stands for 200, and it lights as soon as progress passes
        // its beginning: 0 lights none, 2000 lights bars 0 to 9, and 201 lights the second bar
        // too.
        QTest::newRow("start") << qint64(0) << qint64(4000) << 0;
        QTest::newRow("half") << qint64(2000) << qint64(4000) << 10;
        QTest::newRow("just past a bar") << qint64(201) << qint64(4000) << 2;
        QTest::newRow("beyond the end") << qint64(9000) << qint64(4000) << 20;
        // A zero duration must count as no progress instead of being divided by.
        QTest::newRow("no duration") << qint64(3000) << qint64(0) << 0;
    }
    void waveform() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(int, active);
        const double progress = VoiceBubble::progress(position, duration);
        int lit = 0;
        for (int i = 0; i < VoiceBubble::kBars; ++i) lit += VoiceBubble::barActive(i, progress) ? 1 : 0;
        QCOMPARE(lit, active);
        const auto &heights = VoiceBubble::barHeights();
        // Asking twice must give the same heights, so bars do not change shape when a bubble is
        // drawn again.
        QCOMPARE(heights, VoiceBubble::barHeights());
        for (double h : heights) QVERIFY(h >= 0.3 && h < 1.0);
        // Rules out a flat row, which would pass the range check above.
        QVERIFY(*std::max_element(heights.begin(), heights.end()) > *std::min_element(heights.begin(), heights.end()));
    }
};

LIRUNE_TEST_MAIN(VoicePlaybackTest)
#include "voice_playback_test.moc"
