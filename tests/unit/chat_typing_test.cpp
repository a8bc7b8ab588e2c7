#include <QObject>

#include "core/json/json.h"
#include "features/chat/pages/chat_typing.h"
#include "test_main.h"
#include "web_socket_rig.h"

using namespace lirune;
using namespace lirune::test;

namespace {

const QString kChat = QStringLiteral("chat-7");
const QString kMe = QStringLiteral("uuid-me");

Json typingFrame(const QString &chat, const QString &user, const char *action) {
    return Json{{"type", "typing"}, {"chat_id", chat.toStdString()}, {"user_id", user.toStdString()},
                {"action", action}};
}

// The "typing" frames the client sent, as "start"/"stop".
QStringList sentActions(const FakeWebSockets &sockets) {
    QStringList out;
    for (const Json &f : sockets.allSentFrames()) {
        if (f.value("type", "") != "typing") continue;
        out << QString::fromStdString(f["data"].value("action", "")) + QLatin1Char('@') +
                   QString::fromStdString(f["data"].value("chat_id", ""));
    }
    return out;
}

} // namespace

class ChatTypingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typing on sends "start" once; 3 s without a length change sends "stop";
    // clearing the text does not end it before those 3 s.
    void outgoingStartOnceStopAfterIdle() {
        WebSocketRig rig;
        QVERIFY(rig.connectNow());
        ChatTyping typing(kChat, std::shared_ptr<WebSocketService>(rig.ws.get(), [](WebSocketService *) {}), kMe);
        typing.onInputChanged(1);
        rig.settle();
        QCOMPARE(sentActions(*rig.sockets), QStringList{"start@chat-7"});
        for (int len = 2; len < 6; ++len) {
            rig.sched->advance(1000);
            typing.onInputChanged(len);
        }
        typing.onInputChanged(5); // a cursor move: no length change, no restart
        rig.settle();
        QCOMPARE(sentActions(*rig.sockets).size(), 1);
        typing.onInputChanged(0); // all text deleted
        rig.sched->advance(2999);
        QCOMPARE(sentActions(*rig.sockets).size(), 1);
        QVERIFY(typing.isTyping());
        rig.sched->advance(1);
        rig.settle();
        QCOMPARE(sentActions(*rig.sockets), (QStringList{"start@chat-7", "stop@chat-7"}));
        QVERIFY(!typing.isTyping());
        // Typing again starts again.
        typing.onInputChanged(3);
        rig.settle();
        QCOMPARE(sentActions(*rig.sockets).size(), 3);
    }

    void sendingOrLeavingStopsAtOnce() {
        WebSocketRig rig;
        QVERIFY(rig.connectNow());
        auto ws = std::shared_ptr<WebSocketService>(rig.ws.get(), [](WebSocketService *) {});
        {
            ChatTyping typing(kChat, ws, kMe);
            typing.onInputChanged(4);
            typing.stopTyping(); // a send
            typing.stopTyping(); // nothing pending: nothing sent
            rig.sched->advance(5000);
            rig.settle();
            QCOMPARE(sentActions(*rig.sockets), (QStringList{"start@chat-7", "stop@chat-7"}));
            typing.onInputChanged(1);
        } // leaving the page with a start pending
        rig.settle();
        QCOMPARE(sentActions(*rig.sockets), (QStringList{"start@chat-7", "stop@chat-7", "start@chat-7", "stop@chat-7"}));
        // The handler went with the page: a frame now reaches nobody.
        rig.sockets->sockets.last()->deliver(typingFrame(kChat, QStringLiteral("bob"), "start"));
        rig.settle();
    }

    // Incoming frames: other members of this chat only; one expiry timer for
    // the chat, replaced by each "start": when it fires 5 s after the latest
    // "start", every member whose last frame is at least that old goes, so a
    // member whose "stop" was lost does not stay while others keep typing.
    void incomingFramesAndTheOneExpiry() {
        WebSocketRig rig;
        QVERIFY(rig.connectNow());
        ChatTyping typing(kChat, std::shared_ptr<WebSocketService>(rig.ws.get(), [](WebSocketService *) {}), kMe);
        QList<int> counts;
        auto sub = typing.onTypingCountChanged([&](int n) { counts << n; });
        auto &socket = *rig.sockets->sockets.last();
        socket.deliver(typingFrame(kChat, kMe, "start"));                      // own device
        socket.deliver(typingFrame(QStringLiteral("other"), QStringLiteral("bob"), "start")); // another chat
        socket.deliver(Json{{"type", "typing"}, {"chat_id", kChat.toStdString()}, {"action", "start"}}); // no user
        socket.deliver(Json{{"type", "typing"}, {"chat_id", 7}, {"user_id", "bob"}, {"action", "start"}}); // wrong kind
        rig.settle();
        QCOMPARE(typing.typingCount(), 0);

        socket.deliver(typingFrame(kChat, QStringLiteral("ann"), "start")); // her "stop" never comes
        rig.settle();
        rig.sched->advance(2000);
        socket.deliver(typingFrame(kChat, QStringLiteral("bob"), "start"));
        rig.settle();
        QCOMPARE(typing.typingCount(), 2);
        // 5 s after ann's start nothing expires: bob's start replaced the timer.
        rig.sched->advance(3000);
        QCOMPARE(typing.typingCount(), 2);
        // 5 s after bob's start both go: ann's last frame is older still.
        rig.sched->advance(2000);
        QCOMPARE(typing.typingCount(), 0);
        QCOMPARE(counts, (QList<int>{1, 2, 0}));

        // A stop drops its member at once; the expiry then drops the rest.
        socket.deliver(typingFrame(kChat, QStringLiteral("ann"), "start"));
        socket.deliver(typingFrame(kChat, QStringLiteral("bob"), "start"));
        rig.settle();
        socket.deliver(typingFrame(kChat, QStringLiteral("ann"), "stop"));
        rig.settle();
        QCOMPARE(typing.typingCount(), 1);
        rig.sched->advance(5000);
        QCOMPARE(typing.typingCount(), 0);
        QCOMPARE(counts, (QList<int>{1, 2, 0, 1, 2, 1, 0}));
    }
};

LIRUNE_TEST_MAIN(ChatTypingTest)
#include "chat_typing_test.moc"
