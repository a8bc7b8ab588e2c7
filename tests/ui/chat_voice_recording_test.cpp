/*
 * Drives voice recording on the chat page through its real widgets, with a test server, a recorder
 * reached through the rig's platform and a scheduler that the tests move by hand. Each test builds
 * its own PageRig, creates a private chat on the server before loading and opening it, and then
 * presses the microphone. From there the recording ends by the send button, the time limit or a
 * drag, or never begins because there is no input. The checks then cover the page state and,
 * depending on the case, the message list, the recorded file and the requests the server got.
 */
#include <QObject>

#include "chat_page_rig.h"
#include "features/chat/pages/chat_voice_recording.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/services/voice_record_service.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/voice_record_overlay.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QFile>

using namespace lirune;
using namespace lirune::test;

class ChatVoiceRecordingTest : public QObject {
    Q_OBJECT

    // The microphone button (the field is empty) starts a recording.
    static void pressMicrophone(PageRig &f, ChatDetailPage *page) {
        // The input bar uses one button for both jobs, so showsSend() must be false before the
        // click, or the click would not mean the microphone.
        ChatInputBar *bar = page->composer()->inputBar();
        QVERIFY(!bar->showsSend());
        bar->sendButton()->click();
        f.settle();
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the open database is in place for
    // each PageRig.
    void initTestCase() { openLocalDatabase(); }

    // Recording replaces the composer with the bar; send after 2 s uploads a
    // voice note and the composer comes back.
    void recordAndSend() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        pressMicrophone(f, page);
        QVERIFY(page->voice()->isRecordingVoice());
        QVERIFY(page->voice()->overlay() && page->voice()->overlay()->isVisible());
        QVERIFY(!page->composer()->isVisible());
        // Time passes on the rig's scheduler, which is why the duration below can be compared
        // exactly: 2000 ms advanced, 2000 stored.
        f.rig.sched->advance(2000);
        page->voice()->overlay()->sendButton()->click();
        f.settle();
        QVERIFY(!page->voice()->isRecordingVoice());
        QVERIFY(page->composer()->isVisible());
        QVERIFY(f.rig.row(chat));
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[语音]"));
        QVERIFY(f.rig.row(chat));
        QCOMPARE(f.rig.row(chat)->lastMessageType, std::optional(MessageContentType::voice));
        // Posting the message is waited for; the upload count is then read without a second wait,
        // so the upload has to come before the send and happen once.
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/message/send"), "POST") == 1; }));
        QCOMPARE(f.rig.requests(QStringLiteral("/upload/voice"), "POST"), 1);
        QCOMPARE(f.messages().state().first().duration, std::optional<qint64>(2000));
    }

    // Too short: nothing is sent and the bar goes.
    void shortRecordingSendsNothing() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        pressMicrophone(f, page);
        // Copied while the recording runs, because the path is needed after it has ended to show
        // that the file was removed.
        const QString path = *f.rig.platform().recorder->recordingPath;
        f.rig.sched->advance(800);
        page->voice()->overlay()->sendButton()->click();
        f.settle();
        QVERIFY(!page->voice()->isRecordingVoice());
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.messages().state().isEmpty());
    }

    // The time limit ends the recording by itself: the note is still sent.
    void limitSendsTheRecording() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        pressMicrophone(f, page);
        // 300 × 1000 = 300000 ms, and no button is pressed: reaching the limit exactly must be
        // enough to end and send the note, with the full 300000 as its duration.
        f.rig.sched->advance(300 * 1000);
        f.settle();
        QVERIFY(!page->voice()->isRecordingVoice());
        QVERIFY(page->composer()->isVisible());
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/message/send"), "POST") == 1; }));
        QCOMPARE(f.messages().state().first().duration, std::optional<qint64>(300000));
    }

    // No microphone: the reason in a message bar, the composer stays.
    void noMicrophone() {
        PageRig f;
        QVERIFY(f.start());
        // Set before the microphone is pressed, since that click is what tries to start the
        // recorder.
        f.rig.platform().recorder->hasInput = false;
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        pressMicrophone(f, page);
        QVERIFY(!page->voice()->isRecordingVoice());
        QVERIFY(page->composer()->isVisible());
        QCOMPARE(f.snack(), QStringLiteral("无法访问麦克风"));
    }

    // Dragging the bar away cancels: the file goes, nothing is sent.
    void dragCancels() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        pressMicrophone(f, page);
        const QString path = *f.rig.platform().recorder->recordingPath;
        // Longer than the 2000 ms that recordAndSend gets sent, so an empty message list here
        // comes from the drag and not from a short recording.
        f.rig.sched->advance(3000);
        VoiceRecordOverlay *overlay = page->voice()->overlay();
        overlay->dragBy(-81);
        overlay->endDrag();
        f.settle();
        QVERIFY(!page->voice()->isRecordingVoice());
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.messages().state().isEmpty());
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file.
LIRUNE_TEST_MAIN(ChatVoiceRecordingTest)
#include "chat_voice_recording_test.moc"
