// The message endpoints of ChatService against the test backend: request
// bodies and queries as the server received them and every answer shape
// (bare list or {"messages": ...} for the catch-up, typed messages, objects).
#include "chat_service_fixture.h"
#include "core/services/api/models/chat_media.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/api/models/message_type.h"
#include "core/services/api/models/search_message.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;

namespace {

// Both steps throw, at() on a missing key and get() on a value that is not a string, so a stored
// message of another shape ends the test instead of yielding an empty id.
QString str(const Json &j, const char *key) { return fromStd(j.at(key).get<std::string>()); }

// Keeps the order and any duplicates of the list, so comparing two results checks the order of the
// messages as well as which ones came back.
QStringList msgIds(const QList<Message> &list) {
    QStringList out;
    for (const Message &m : list) out << m.msgId;
    return out;
}

// A message the strict reader accepts, for scripted answers.
const char *const kMessage = R"({"msg_id":"m1","chat_id":"c","sender_id":"u","seq":1,"content":{"text":"a"}})";

// Pastes data and message in unescaped, so data must already be JSON text and message must hold no
// quotes. A null pointer leaves the "data" key out, while the text "null" writes an explicit null:
// envelope(nullptr, 403, "no") gives {"code":403,"message":"no"}. The rows rely on that difference
// to test both forms of an absent value.
QByteArray envelope(const char *data, qint64 code = 0, const char *message = "ok") {
    QByteArray out = "{\"code\":" + QByteArray::number(code) + ",\"message\":\"" + message + "\"";
    if (data) out += QByteArray(",\"data\":") + data;
    return out + "}";
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Two kinds of test are mixed: some let the backend really handle the call and check
// the request it received, others script the answer with answerNext and check only how the client
// reads it.
class ChatServiceMessagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceFixture> f;
    QString chat; // alice and bob

    // Fills the placeholders of an expected body or query: {chat}, {bobUuid}, then {0}, {1} and so
    // on from extra. Only these exact tokens are replaced, so the JSON's own braces stay. With
    // extra = {id}, {"msg_id":"{0}"} becomes the same object holding that id.
    QString expand(QString text, const QStringList &extra = {}) const {
        text.replace(QLatin1String("{chat}"), chat).replace(QLatin1String("{bobUuid}"), f->bob.uuid);
        for (qsizetype i = 0; i < extra.size(); ++i) text.replace(QStringLiteral("{%1}").arg(i), extra[i]);
        return text;
    }

private Q_SLOTS:
    // Runs before every row, so each starts with new users, an empty chat and no scripted answers
    // left from the row before. If start() fails, QVERIFY leaves init early and Qt Test does not
    // run the row. The chat comes last because it needs the user ids that start() creates.
    void init() {
        f = std::make_unique<ChatServiceFixture>();
        QVERIFY(f->start());
        chat = f->be.server.createPrivateChat(f->alice.id, f->bob.id);
    }
    // Members are destroyed in reverse order of declaration, so the service and the fixture's hold
    // on the client go before the backend they talk to.
    void cleanup() { f.reset(); }

    // ---- Sending

    void sendMessageBody_data() {
        // The expected body is compared as text, not as parsed JSON, so the order of the keys and
        // the absence of optional ones are part of the check.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("clientMsgId");
        QTest::addColumn<QString>("body");
        QTest::newRow("text") << "text" << "c-1"
                              << R"({"chat_id":"{chat}","type":1,"content":{"text":"你好"},"client_msg_id":"c-1"})";
        // An empty client id must leave client_msg_id out of the body altogether, not send it as
        // an empty string.
        QTest::newRow("text without client id") << "text" << ""
                                                << R"({"chat_id":"{chat}","type":1,"content":{"text":"你好"}})";
        // Here {0} is the id of the quoted message. Unlike an empty client id, an empty sender_id
        // inside reply_to is still sent.
        QTest::newRow("reply") << "reply" << "c-2"
                               << R"({"chat_id":"{chat}","type":1,"content":{"text":"对"},"client_msg_id":"c-2",)"
                                  R"("reply_to":{"msg_id":"{0}","sender_id":"","sender_name":"Bob","content":"原文"}})";
        QTest::newRow("reply without client id")
            << "reply" << ""
            << R"({"chat_id":"{chat}","type":1,"content":{"text":"对"},)"
               R"("reply_to":{"msg_id":"{0}","sender_id":"","sender_name":"Bob","content":"原文"}})";
        QTest::newRow("image") << "image" << "c-3"
                               << R"({"chat_id":"{chat}","type":2,"content":{"media":{"url":"/uploads/p.jpg",)"
                                  R"("width":640,"height":480,"size":1024,"mime_type":"image/jpeg"}},"client_msg_id":"c-3"})";
        // The card carries bob's uuid, not the id that the backend's own helpers take.
        QTest::newRow("contact card") << "contact" << ""
                                      << R"({"chat_id":"{chat}","type":10,"content":{"contact":{"user_id":"{bobUuid}",)"
                                         R"("nickname":"Bob","username":"bobby"}}})";
    }
    // Builds the content for one kind, sends it as alice, then checks first what went out and
    // afterwards what came back.
    void sendMessageBody() {
        QFETCH(QString, kind);
        QFETCH(QString, clientMsgId);
        QFETCH(QString, body);
        // Stored for every kind, not just for replies, so the sent message has seq 2 in each row.
        const QString quoted = str(f->be.server.addMessage(chat, f->bob.id, QStringLiteral("原文")), "msg_id");
        MessageContent content;
        // Text and reply rows keep this default, since a reply differs from a text only by its
        // reply_to part. The other kinds override it.
        qint64 type = MessageTypeCode::text;
        std::optional<ReplyInfo> reply;
        if (kind == QLatin1String("text")) {
            content.text = QStringLiteral("你好");
        } else if (kind == QLatin1String("reply")) {
            content.text = QStringLiteral("对");
            reply = ReplyInfo{quoted, QString(), QStringLiteral("Bob"), QStringLiteral("原文")};
        } else if (kind == QLatin1String("image")) {
            type = MessageTypeCode::image;
            // The two empty braces are fields without a value, and the expected body shows that
            // they are left out.
            content.media = MediaInfo{QStringLiteral("/uploads/p.jpg"), {}, 640, 480, {}, 1024, QStringLiteral("image/jpeg")};
        } else {
            type = MessageTypeCode::contactCard;
            content.contact = ContactCardInfo{f->bob.uuid, QStringLiteral("Bob"), QStringLiteral("bobby")};
        }

        const auto r = answer(f->service->sendMessage(chat, clientMsgId, content, type, reply));
        // Compared before the code, so a wrong body shows up as a readable difference even when
        // the server refused it.
        QCOMPARE(QString::fromUtf8(f->lastBody(QStringLiteral("/message/send"))), expand(body, {quoted}));
        QCOMPARE(r.code, 0);
        // data is optional and may be missing even with code 0, so it is checked before the lines
        // below dereference it.
        QVERIFY(r.data);
        QVERIFY(!r.data->msgId.isEmpty());
        QCOMPARE(r.data->clientMsgId, clientMsgId);
        QCOMPARE(r.data->chatId, chat);
        QCOMPARE(r.data->senderId, f->alice.uuid);
        QCOMPARE(r.data->type, type);
        QCOMPARE(r.data->seq, 2); // after the quoted message
        // Only the presence of the reply is compared here; its fields were already covered by the
        // body comparison.
        QCOMPARE(r.data->replyTo.has_value(), reply.has_value());
    }

    // Typed answers (send, forward, pin): read inside the client; a sender
    // never sees a half-read message.
    void typedMessageAnswers_data() {
        // Two outcomes are kept apart. An answer whose data cannot be read as a message becomes
        // code -1 with a fixed text and no data, whatever code the server gave. A readable
        // envelope keeps the server's own code and words.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("send: data a text") << "send" << envelope("\"oops\"") << qint64(-1) << "发生未知错误" << false;
        QTest::newRow("send: numeric chat id") << "send" << envelope(R"({"msg_id":"m","chat_id":5})") << qint64(-1)
                                               << "发生未知错误" << false;
        // One wrong element deep inside the message is enough to refuse all of it; the valid
        // msg_id does not save it.
        QTest::newRow("send: mentions with a number")
            << "send" << envelope(R"({"msg_id":"m","mentions":["u",3]})") << qint64(-1) << "发生未知错误" << false;
        QTest::newRow("send: refused") << "send" << envelope(nullptr, 403, "你已被禁言") << qint64(403) << "你已被禁言"
                                       << false;
        // Success without a message stays code 0, so a caller has to check data as well as the
        // code.
        QTest::newRow("send: code 0 without data") << "send" << envelope(nullptr) << qint64(0) << "ok" << false;
        QTest::newRow("send: message") << "send" << envelope(kMessage) << qint64(0) << "ok" << true;
        QTest::newRow("forward: data a list") << "forward" << envelope("[]") << qint64(-1) << "发生未知错误" << false;
        QTest::newRow("forward: message") << "forward" << envelope(kMessage) << qint64(0) << "ok" << true;
        QTest::newRow("pin: bad reaction") << "pin" << envelope(R"({"msg_id":"m","reactions":[{"user_id":7}]})")
                                           << qint64(-1) << "发生未知错误" << false;
        QTest::newRow("pin: message") << "pin" << envelope(kMessage) << qint64(0) << "ok" << true;
    }
    // Uses run rather than answer, because answer would turn an exception into an ordinary
    // envelope and hide that a typed call had thrown.
    void typedMessageAnswers() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        Outcome<Message> o;
        if (op == QLatin1String("send")) {
            // The script has to be in place before the call, since it applies to the next request
            // on that path. The ids used in these calls need not exist on the server.
            f->answerNext("POST", QStringLiteral("/message/send"), body);
            MessageContent text;
            text.text = QStringLiteral("hi");
            o = run(f->service->sendMessage(chat, QStringLiteral("c-1"), text, MessageTypeCode::text));
        } else if (op == QLatin1String("forward")) {
            f->answerNext("POST", QStringLiteral("/message/forward"), body);
            o = run(f->service->forwardMessage(chat, QStringLiteral("m"), chat));
        } else {
            f->answerNext("POST", QStringLiteral("/message/pin"), body);
            o = run(f->service->pinMessage(chat, QStringLiteral("m")));
        }
        // Both errors are ruled out first because the lines below dereference the answer.
        QVERIFY(!o.parseError && !o.otherError);
        QCOMPARE(o.answer->code, code);
        QCOMPARE(o.answer->message, message);
        QCOMPARE(o.answer->data.has_value(), hasData);
        // An unreadable answer must also leave a trace in the log. The expected text stops at
        // /message/ so that it fits send, forward and pin alike.
        if (code == -1) QVERIFY(logContains(QStringLiteral("[API] Unexpected error in POST /message/")));
    }

    // ---- Message pages and catch-up

    void getMessagesPages_data() {
        // The test stores 35 messages and a page holds 30, newest first. Without a bound, or with
        // 120, which lies past the newest, the page starts at seq 35. The bound itself is
        // excluded, so before 6 leaves seqs 5 to 1, which is 5 messages.
        QTest::addColumn<qint64>("beforeSeq"); // -1: not given
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("firstSeq");
        QTest::newRow("first page") << qint64(-1) << "chat_id={chat}&limit=30" << 30 << qint64(35);
        QTest::newRow("before 120") << qint64(120) << "chat_id={chat}&before_seq=120&limit=30" << 30 << qint64(35);
        QTest::newRow("before 6") << qint64(6) << "chat_id={chat}&before_seq=6&limit=30" << 5 << qint64(5);
    }
    void getMessagesPages() {
        QFETCH(qint64, beforeSeq);
        QFETCH(QString, query);
        QFETCH(int, count);
        QFETCH(qint64, firstSeq);
        // Each text is its own seq number, so the test can tell that seq and content belong to the
        // same message. Odd numbers come from bob and even ones from alice.
        for (int i = 1; i <= 35; ++i) f->be.server.addMessage(chat, i % 2 ? f->bob.id : f->alice.id, QString::number(i));
        // A negative value becomes an empty optional, which must drop before_seq from the query.
        const auto r = run(f->service->getMessages(chat, beforeSeq < 0 ? std::nullopt : std::optional(beforeSeq)));
        QCOMPARE(QString::fromUtf8(f->lastQuery(QStringLiteral("/message/list"))), expand(query));
        QVERIFY(r.answer);
        QCOMPARE(r.answer->code, 0);
        QCOMPARE(r.answer->data->size(), count);
        QCOMPARE(r.answer->data->first().seq, firstSeq); // in the server's order
        QCOMPARE(r.answer->data->first().content.text, std::optional(QString::number(firstSeq)));
    }

    // last_seq is the last message already held, so it is excluded: with four stored and last_seq
    // 2, seqs 3 and 4 come back, oldest first. They sit at indexes 2 and 3 of stored.
    void syncBareListAndMessagesObjectAgree() {
        QList<Json> stored;
        for (int i = 1; i <= 4; ++i) stored << f->be.server.addMessage(chat, f->bob.id, QString::number(i));
        const auto bare = run(f->service->syncMessages(chat, 2));
        QCOMPARE(f->lastBody(QStringLiteral("/message/sync")), expand(R"({"chat_id":"{chat}","last_seq":2})").toUtf8());
        QCOMPARE(bare.answer->code, 0);
        QCOMPARE(msgIds(*bare.answer->data), QStringList({str(stored[2], "msg_id"), str(stored[3], "msg_id")}));

        // Wraps the same two stored messages in an object, so any difference between the two
        // results can come only from the shape of the answer.
        Json data = Json::object();
        data["messages"] = Json::array({stored[2], stored[3]});
        // The temporary bytes live until the end of this statement, long enough for envelope to
        // copy them.
        f->answerNext("POST", QStringLiteral("/message/sync"), envelope(toJsonBytes(data).constData()));
        const auto wrapped = run(f->service->syncMessages(chat, 2));
        QCOMPARE(wrapped.answer->code, 0);
        QCOMPARE(msgIds(*wrapped.answer->data), msgIds(*bare.answer->data));
        QCOMPARE(wrapped.answer->data->last().seq, bare.answer->data->last().seq);
    }

    // List answers of the message endpoints.
    void listAnswers_data() {
        // In rows that throw, code, message and count are mere fillers, as the test returns before
        // comparing them. A count of -1 stands for no list at all, which is not the same as 0, an
        // empty one.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("count");
        // The same message twice, so a count of 2 also shows that reading a list does not drop
        // repeated ids.
        const QByteArray two = QByteArray("[") + kMessage + "," + kMessage + "]";
        // Converts each argument to the exact type of its column, which Qt Test insists on. A bare
        // 0 written straight into a row would be an int and not match the qint64 column.
        auto row = [](const char *name, const char *op, const QByteArray &body, bool throws, qint64 code,
                      const char *message, int count) {
            QTest::newRow(name) << QString::fromLatin1(op) << body << throws << code << QString::fromUtf8(message)
                                << count;
        };
        row("messages: list", "messages", envelope(two.constData()), false, 0, "ok", 2);
        // Code 0 without data is no page of messages: no list (count -1).
        row("messages: code 0 without data", "messages", envelope(nullptr), false, 0, "ok", -1);
        // An explicit null is treated like a missing data key, and the server's words still come
        // through.
        row("messages: data null", "messages", envelope("null", 0, "空"), false, 0, "空", -1);
        row("messages: empty list", "messages", envelope("[]"), false, 0, "ok", 0);
        // Rows sent along with a refusal are discarded: the caller gets the refusal and an empty
        // list, not the two messages.
        row("messages: refusal with rows", "messages", envelope(two.constData(), 403, "没有权限访问该会话"), false, 403,
            "没有权限访问该会话", 0);
        // Pages and pinned messages take only a bare list. The wrapped form is accepted for sync
        // alone, so here an object is a parse error.
        row("messages: object", "messages", envelope(R"({"list":[]})"), true, 0, "", 0);
        row("messages: numeric sender id", "messages", envelope(R"([{"msg_id":"m","sender_id":1}])"), true, 0, "", 0);
        row("pinned: list", "pinned", envelope(two.constData()), false, 0, "ok", 2);
        row("pinned: object", "pinned", envelope(R"({"messages":[]})"), true, 0, "", 0);
        row("pinned: element not an object", "pinned", envelope(R"(["m1"])"), true, 0, "", 0);
        row("sync: bare list", "sync", envelope(two.constData()), false, 0, "ok", 2);
        row("sync: under messages", "sync", envelope((QByteArray(R"({"messages":)") + two + "}").constData()), false, 0,
            "ok", 2);
        // For the catch-up, a missing or null messages key and missing data all mean that there is
        // nothing new, so the result is an empty list. A page of messages with code 0 and no data
        // gives no list instead.
        row("sync: object without messages", "sync", envelope(R"({"count":0})"), false, 0, "ok", 0);
        row("sync: messages null", "sync", envelope(R"({"messages":null})"), false, 0, "ok", 0);
        row("sync: code 0 without data", "sync", envelope(nullptr), false, 0, "ok", 0);
        row("sync: refusal", "sync", envelope(two.constData(), 1003, "同步失败"), false, 1003, "同步失败", 0);
        // Leniency ends where a value is present but of the wrong kind: that is a parse error, not
        // an empty result.
        row("sync: messages an object", "sync", envelope(R"({"messages":{}})"), true, 0, "", 0);
        row("sync: data a text", "sync", envelope("\"none\""), true, 0, "", 0);
        row("sync: element refused", "sync", envelope(R"([{"seq":"1"}])"), true, 0, "", 0);
    }
    // Scripts the answer for one endpoint, calls it and compares the outcome. Unlike the typed
    // sends, these calls let a parse error reach the caller, so throwing is an expected result for
    // some rows.
    void listAnswers() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QFETCH(int, count);
        Outcome<QList<Message>> o;
        if (op == QLatin1String("messages")) {
            f->answerNext("GET", QStringLiteral("/message/list"), body);
            o = run(f->service->getMessages(chat));
        } else if (op == QLatin1String("pinned")) {
            f->answerNext("GET", QStringLiteral("/message/pinned"), body);
            o = run(f->service->getPinnedMessages(chat));
        } else {
            f->answerNext("POST", QStringLiteral("/message/sync"), body);
            o = run(f->service->syncMessages(chat, 0));
        }
        QVERIFY(!o.otherError);
        QCOMPARE(o.parseError.has_value(), throws);
        // A call that threw has no answer to look at, so the row ends here.
        if (throws) return;
        QCOMPARE(o.answer->code, code);
        QCOMPARE(o.answer->message, message);
        if (count < 0) {
            QVERIFY(!o.answer->data);
            return;
        }
        QVERIFY(o.answer->data); // every other list answer carries a list
        QCOMPARE(o.answer->data->size(), count);
    }

    // The body is not JSON, yet this is no parse error: the HTTP status becomes the code, the
    // message is the client's own text, and data is an empty list rather than missing.
    void transportFailureGivesEmptyList() {
        f->be.server.failNext("GET", QStringLiteral("/message/list"), 500, QByteArray("<html>"));
        const auto o = run(f->service->getMessages(chat, 10));
        QCOMPARE(o.answer->code, 500);
        QCOMPARE(o.answer->message, QStringLiteral("服务器繁忙，请稍后重试"));
        QCOMPARE(o.answer->data->size(), 0);
    }

    // ---- Operations on one message (raw answers, except pin and forward)

    void messageOperationBodies_data() {
        // In the bodies, {0} is the message alice sends at the start of the test and {1} the group
        // that serves as the forwarding target.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("read, whole chat") << "readAll" << "/message/read" << R"({"chat_id":"{chat}"})";
        // The message sent by the test is the first in its chat, so seq 1 is the newest one.
        // Without a seq, msg_seq is left out and the whole chat is meant.
        QTest::newRow("read up to") << "readUpTo" << "/message/read" << R"({"chat_id":"{chat}","msg_seq":1})";
        QTest::newRow("edit") << "edit" << "/message/edit"
                              << R"({"chat_id":"{chat}","msg_id":"{0}","content":"改过的"})";
        QTest::newRow("forward") << "forward" << "/message/forward"
                                 << R"({"source_chat_id":"{chat}","source_msg_id":"{0}","target_chat_id":"{1}"})";
        QTest::newRow("revoke") << "revoke" << "/message/revoke" << R"({"chat_id":"{chat}","msg_id":"{0}"})";
        QTest::newRow("pin") << "pin" << "/message/pin" << R"({"chat_id":"{chat}","msg_id":"{0}"})";
        QTest::newRow("unpin") << "unpin" << "/message/unpin" << R"({"chat_id":"{chat}","msg_id":"{0}"})";
        QTest::newRow("unpin all") << "unpinAll" << "/message/unpin/all" << R"({"chat_id":"{chat}"})";
        QTest::newRow("add reaction") << "react" << "/message/reaction/add"
                                      << R"({"chat_id":"{chat}","msg_id":"{0}","emoji":"👍"})";
        QTest::newRow("remove reaction") << "unreact" << "/message/reaction/remove"
                                         << R"({"chat_id":"{chat}","msg_id":"{0}","emoji":"👍"})";
    }
    // Every row gets the same start, a group and one message from alice herself, so edit and
    // revoke act on her own message. The operation really runs on the backend; nothing is
    // scripted.
    void messageOperationBodies() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QString, body);
        const QString target = f->be.server.createGroup(f->alice.id, {f->bob.id}, QStringLiteral("转发"));
        MessageContent text;
        text.text = QStringLiteral("原来的");
        const auto sent = answer(f->service->sendMessage(chat, QStringLiteral("c-1"), text, MessageTypeCode::text));
        QCOMPARE(sent.code, 0);
        const QString id = sent.data->msgId;
        ChatService &s = *f->service;
        const QString emoji = QStringLiteral("👍");

        // Starts at a value that is not success, so an op name that matches no branch fails the
        // comparison with 0 below.
        qint64 code = -999;
        if (op == QLatin1String("readAll")) code = answer(s.markAsRead(chat)).code;
        else if (op == QLatin1String("readUpTo")) code = answer(s.markAsRead(chat, 1)).code;
        else if (op == QLatin1String("edit")) code = answer(s.editMessage(chat, id, QStringLiteral("改过的"))).code;
        else if (op == QLatin1String("revoke")) code = answer(s.revokeMessage(chat, id)).code;
        else if (op == QLatin1String("unpinAll")) code = answer(s.unpinAllMessages(chat)).code;
        else if (op == QLatin1String("react")) code = answer(s.addReaction(chat, id, emoji)).code;
        else if (op == QLatin1String("forward")) {
            const auto r = answer(s.forwardMessage(chat, id, target));
            code = r.code;
            QCOMPARE(r.data->chatId, target); // the new message in the target chat
            QCOMPARE(r.data->content.text, text.text);
        } else if (op == QLatin1String("pin")) {
            const auto r = answer(s.pinMessage(chat, id));
            code = r.code;
            QCOMPARE(r.data->msgId, id);
        } else if (op == QLatin1String("unpin")) {
            // Something has to be pinned before it can be unpinned. This extra request does not
            // disturb the final check, because lastBody looks up the last request by path and pin
            // and unpin have different ones.
            QCOMPARE(answer(s.pinMessage(chat, id)).code, 0);
            code = answer(s.unpinMessage(chat, id)).code;
        } else if (op == QLatin1String("unreact")) {
            // The reaction is added first for the same reason, so that there is one to remove.
            QCOMPARE(answer(s.addReaction(chat, id, emoji)).code, 0);
            code = answer(s.removeReaction(chat, id, emoji)).code;
        }
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromUtf8(f->lastBody(path)), expand(body, {id, target}));
    }

    // Shows both sides of a raw answer: a real refusal keeps the server's code and text, and a
    // successful one hands its data over as plain JSON without checking its shape. The list mixing
    // a number and a text therefore comes through intact.
    void rawAnswersCarryTheServersWords() {
        const auto r = answer(f->service->editMessage(chat, QStringLiteral("no-such"), QStringLiteral("x")));
        QCOMPARE(r.code, 404);
        QCOMPARE(r.message, QStringLiteral("消息不存在"));
        f->answerNext("POST", QStringLiteral("/message/revoke"), R"({"code":0,"message":"ok","data":{"any":[1,"x"]}})");
        const auto revoked = answer(f->service->revokeMessage(chat, QStringLiteral("m")));
        QCOMPARE(revoked.code, 0);
        QCOMPARE(toJsonText(*revoked.data), QStringLiteral(R"({"any":[1,"x"]})"));
    }

    // The message that was both sent and pinned later comes first in the list.
    void pinnedListAfterPins() {
        const QString first = str(f->be.server.addMessage(chat, f->bob.id, QStringLiteral("一")), "msg_id");
        const QString second = str(f->be.server.addMessage(chat, f->bob.id, QStringLiteral("二")), "msg_id");
        QCOMPARE(answer(f->service->pinMessage(chat, first)).code, 0);
        QCOMPARE(answer(f->service->pinMessage(chat, second)).code, 0);
        const auto pinned = run(f->service->getPinnedMessages(chat));
        QCOMPARE(f->lastQuery(QStringLiteral("/message/pinned")), ("chat_id=" + chat).toUtf8());
        QCOMPARE(msgIds(*pinned.answer->data), QStringList({second, first}));
    }

    // ---- Search and shared items (object answers)

    void searchMessages() {
        // The first search uses a keyword with spaces and an ampersand. Sent unescaped, the
        // ampersand would end the parameter early, so the value the server decodes must equal the
        // original. The second search finds its keyword as part of a longer text.
        f->be.server.addMessage(chat, f->bob.id, QStringLiteral("你好世界"));
        f->be.server.addMessage(chat, f->bob.id, QStringLiteral("再见"));
        const auto r = run(f->service->searchMessages(chat, QStringLiteral("你好 & co")));
        // The lookup goes by the route pattern with {id} in it, while the recorded path holds the
        // real chat id.
        const auto req = f->be.server.lastRequest(QStringLiteral("/chat/{id}/search"));
        QCOMPARE(req->path, QStringLiteral("/api/v1/chat/%1/search").arg(chat));
        QCOMPARE(req->queryValue(QStringLiteral("keyword")), QStringLiteral("你好 & co"));
        QCOMPARE(r.answer->code, 0);
        // No hits is still a result: data is present and its list is empty.
        QCOMPARE(r.answer->data->list.size(), 0);

        const auto hit = run(f->service->searchMessages(chat, QStringLiteral("你好")));
        QCOMPARE(hit.answer->data->list.size(), 1);
        QCOMPARE(hit.answer->data->list.first().text(), QStringLiteral("你好世界"));
        QCOMPARE(hit.answer->data->list.first().senderId, f->bob.uuid);
    }

    // Three images and one voice message are enough to tell the kinds apart in both the listing
    // and the counts.
    void sharedItemsQueryAndCounts() {
        Json media = Json::object();
        media["media"] = Json{{"url", "/uploads/p.jpg"}, {"size", 10}};
        for (int i = 0; i < 3; ++i) f->be.server.addMessage(chat, f->bob.id, MessageTypeCode::image, media);
        Json voice = Json::object();
        voice["voice"] = Json{{"url", "/uploads/v.m4a"}, {"duration", 3000}, {"size", 10}};
        f->be.server.addMessage(chat, f->bob.id, MessageTypeCode::voice, voice);

        // With one voice message and 20 per page, page 2 is empty but total is still 1, because it
        // counts the matches on all pages.
        const auto page2 = run(f->service->getChatMedia(chat, QStringLiteral("voice"), 2));
        QCOMPARE(QString::fromUtf8(f->lastQuery(QStringLiteral("/message/media"))),
                 expand(QStringLiteral("chat_id={chat}&type=voice&page=2&limit=20")));
        QCOMPARE(page2.answer->code, 0);
        QCOMPARE(page2.answer->data->list.size(), 0);
        QCOMPARE(page2.answer->data->total, 1);

        const auto photos = run(f->service->getChatMedia(chat, QStringLiteral("media"), 1));
        QCOMPARE(photos.answer->data->list.size(), 3);
        // The message was stored with a relative path, and mediaUrl puts the server's origin in
        // front of it.
        QCOMPARE(photos.answer->data->list.first().mediaUrl().value_or(QString()),
                 f->be.server.origin() + QStringLiteral("/uploads/p.jpg"));

        const auto counts = run(f->service->getChatMediaCounts(chat));
        QCOMPARE(f->lastQuery(QStringLiteral("/message/media/count")), ("chat_id=" + chat).toUtf8());
        QCOMPARE(counts.answer->code, 0);
        QCOMPARE(counts.answer->data->media, 3);
        QCOMPARE(counts.answer->data->voice, 1);
        // A kind with no messages is reported as 0.
        QCOMPARE(counts.answer->data->file, 0);
    }

    void objectAnswers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasData");
        auto row = [](const char *name, const char *op, const QByteArray &body, bool throws, qint64 code,
                      const char *message, bool hasData) {
            QTest::newRow(name) << QString::fromLatin1(op) << body << throws << code << QString::fromUtf8(message)
                                << hasData;
        };
        row("search: code 0 without data", "search", envelope(nullptr), false, 0, "ok", false);
        // The object sent with the refusal is dropped, even though it could be read.
        row("search: refusal with data", "search", envelope(R"({"list":[]})", 403, "没有权限"), false, 403, "没有权限",
            false);
        row("search: data a list", "search", envelope("[]"), true, 0, "", false);
        row("search: numeric sender id", "search", envelope(R"({"list":[{"id":"m","sender_id":4}]})"), true, 0, "",
            false);
        row("search: result", "search", envelope(R"({"list":[{"id":"m","sender_id":"u"}],"total":1})"), false, 0, "ok",
            true);
        row("media: data a list", "media", envelope("[]"), true, 0, "", false);
        row("media: total as text", "media", envelope(R"({"list":[],"total":"9"})"), true, 0, "", false);
        row("media: code 0 without data", "media", envelope(nullptr), false, 0, "ok", false);
        // Counts are read by name, so a list is refused even when it holds plain numbers.
        row("counts: data a list", "counts", envelope("[1,2,3,4]"), true, 0, "", false);
        row("counts: count as text", "counts", envelope(R"({"media":"3"})"), true, 0, "", false);
        // Missing counts are accepted and data is still set, whereas a count present as text, as
        // in the row above, is a parse error.
        row("counts: empty object", "counts", envelope("{}"), false, 0, "ok", true);
        row("counts: failure", "counts", envelope(nullptr, 500, "服务器错误"), false, 500, "服务器错误", false);
    }
    void objectAnswers() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        // Each op returns an Outcome of a different type, so the parts to compare are copied into
        // these common variables.
        std::optional<QString> parseError;
        std::optional<qint64> gotCode;
        QString gotMessage;
        bool gotData = false;
        // Generic so that it accepts each of those Outcome types. QVERIFY returns only from the
        // lambda when it fails, but the failure is recorded for the test all the same. After a
        // parse error there is no answer, and the other variables keep their initial values.
        auto take = [&](const auto &o) {
            QVERIFY(!o.otherError);
            parseError = o.parseError;
            if (!o.answer) return;
            gotCode = o.answer->code;
            gotMessage = o.answer->message;
            gotData = o.answer->data.has_value();
        };
        if (op == QLatin1String("search")) {
            f->answerNext("GET", QStringLiteral("/chat/{id}/search"), body);
            take(run(f->service->searchMessages(chat, QStringLiteral("x"))));
        } else if (op == QLatin1String("media")) {
            f->answerNext("GET", QStringLiteral("/message/media"), body);
            take(run(f->service->getChatMedia(chat, QStringLiteral("file"), 1)));
        } else {
            f->answerNext("GET", QStringLiteral("/message/media/count"), body);
            take(run(f->service->getChatMediaCounts(chat)));
        }
        QCOMPARE(parseError.has_value(), throws);
        if (throws) return;
        // Both sides are optionals, so a call that gave no answer differs from every expected code
        // instead of passing as 0.
        QCOMPARE(gotCode, std::optional(code));
        QCOMPARE(gotMessage, message);
        QCOMPARE(gotData, hasData);
    }
};

// The moc include has to come after the class: Q_OBJECT is used in a .cpp file here, and the
// generated code needs the full definition.
LIRUNE_TEST_MAIN(ChatServiceMessagesTest)
#include "chat_service_messages_test.moc"
