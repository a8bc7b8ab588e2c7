// The chat endpoints of ChatService against the test backend: request bodies
// and queries as the server received them, the four answer kinds, and ids
// that cannot be a path segment.
#include "chat_service_fixture.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_member.h"
#include "core/services/api/models/join_request.h"
#include "core/services/api/models/search_message.h"
#include "core/services/api/models/user_chat.h"
#include "test_main.h"

using namespace lirune;
using namespace lirune::test;

namespace {

// What a list, value or typed call ended with, in one comparable shape.
struct Seen {
    // True only when the outcome carries a parse error. Another stray exception is just logged by
    // seen() and leaves this false.
    bool threw = false;
    qint64 code = 0;
    QString message;
    bool hasData = false;
    // Stays 0 when there is no data, so compare it together with hasData to tell an empty list
    // from an absent one.
    qint64 size = 0; // list length or value
};

// Overload resolution prefers this template for lists because it is more specialised than the
// catch-all below. With the catch-all alone, a list of three would count as 1.
template <class T>
qint64 sizeOf(const QList<T> &list) {
    return list.size();
}
qint64 sizeOf(qint64 v) { return v; }
// Needed beside the qint64 overload: for a bool the catch-all template is an exact match and would
// beat a conversion to qint64, so false would be reported as 1. The mute and pin rows that expect
// size 0 rely on this.
qint64 sizeOf(bool v) { return v ? 1 : 0; }
// Single objects such as a chat or a mute status have no length, so 1 just marks that one was
// present.
template <class T>
qint64 sizeOf(const T &) {
    return 1;
}

// Flattens any Outcome into a Seen, so one set of comparisons serves calls with different result
// types. Without an answer the fields keep their defaults: code 0, empty message, no data. Code 0
// alone therefore does not prove that a call succeeded; threw has to be checked first.
template <class T>
Seen seen(const Outcome<T> &o) {
    Seen s;
    if (o.otherError) qWarning("unexpected exception: %s", qPrintable(*o.otherError));
    s.threw = o.parseError.has_value();
    if (!o.answer) return s;
    s.code = o.answer->code;
    s.message = o.answer->message;
    s.hasData = o.answer->data.has_value();
    if (o.answer->data) s.size = sizeOf(*o.answer->data);
    return s;
}

// Fills user ids into expected bodies, since they are known only once the fixture is running. The
// closing brace is part of each placeholder, so replacing {bob} leaves {bobUuid} intact. The text
// is taken by value and changed in place, which leaves the caller's string alone.
QString expand(QString text, const ChatServiceFixture &f) {
    return text.replace(QLatin1String("{bob}"), f.bob.idText())
        .replace(QLatin1String("{carol}"), f.carol.idText())
        .replace(QLatin1String("{bobUuid}"), f.bob.uuid);
}

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. Each row therefore gets its own fixture
// and group, and tests may count requests or use up a queued answer without affecting the next
// row.
class ChatServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceFixture> f;
    QString group; // alice's group with bob and carol

    // A second service signed in as bob.
    std::unique_ptr<ChatService> serviceOf(const testserver::TestUser &user,
                                           std::shared_ptr<ApiClient> &keep) {
        // The client goes back through keep, so the caller shares ownership of it with the
        // service. The token is issued for the given user, which makes the server see that user's
        // rights instead of alice's.
        keep = std::make_shared<ApiClient>();
        keep->setToken(f->be.server.issueToken(user.id));
        return std::make_unique<ChatService>(keep);
    }

private Q_SLOTS:
    // The group is created directly on the server object, not through the service. The tests that
    // expect exactly zero or one recorded request depend on the setup adding none. If the fixture
    // does not start, QVERIFY returns before the group is made.
    void init() {
        f = std::make_unique<ChatServiceFixture>();
        QVERIFY(f->start());
        group = f->be.server.createGroup(f->alice.id, {f->bob.id, f->carol.id}, QStringLiteral("周末"));
    }
    void cleanup() { f.reset(); }

    // ---- Request bodies

    void createChatBody_data() {
        QTest::addColumn<int>("type");
        // Null and empty differ here: a null QString leaves the option unset, while "" is passed
        // on as a given value.
        QTest::addColumn<QString>("name"); // null: not given
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("members"); // empty: not given
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("body");
        // Options that were not given must be missing from the JSON altogether, not sent as null
        // or empty. Only type and is_public appear in all rows.
        QTest::newRow("private") << 1 << QString() << QString() << QStringList{"bob"} << false << QString()
                                 << R"({"type":1,"member_ids":["{bob}"],"is_public":false})";
        QTest::newRow("group with avatar")
            << 2 << "读书会" << QString() << QStringList{"bob", "carol"} << true << "/uploads/g.jpg"
            << R"({"type":2,"name":"读书会","member_ids":["{bob}","{carol}"],"is_public":true,"avatar":"/uploads/g.jpg"})";
        QTest::newRow("channel without avatar") << 3 << "News" << "Daily" << QStringList() << true << QString()
                                                << R"({"type":3,"name":"News","description":"Daily","is_public":true})";
        // The empty description is still written as "description":"", while the empty member list
        // leaves out member_ids. This row fails if the code tests the description with isEmpty()
        // instead of for presence.
        QTest::newRow("channel, empty description given")
            << 3 << "News" << "" << QStringList() << false << "/uploads/c.jpg"
            << R"({"type":3,"name":"News","description":"","is_public":false,"avatar":"/uploads/c.jpg"})";
    }
    void createChatBody() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QStringList, members);
        QFETCH(bool, isPublic);
        QFETCH(QString, avatar);
        QFETCH(QString, body);
        CreateChatOptions o;
        // isNull() and not isEmpty(), so that the row with an empty description really sets the
        // option.
        if (!name.isNull()) o.name = name;
        if (!description.isNull()) o.description = description;
        if (!members.isEmpty()) {
            QStringList ids;
            // Any name other than "bob" becomes carol, so a row with a third name needs a change
            // here as well.
            for (const QString &m : members) ids << (m == QLatin1String("bob") ? f->bob.idText() : f->carol.idText());
            o.memberIds = ids;
        }
        o.isPublic = isPublic;
        if (!avatar.isNull()) o.avatar = avatar;
        // The optional is dereferenced unchecked, so rows may only use type codes that
        // chatTypeFromCode knows; the present ones are 1, 2 and 3.
        const ChatType kind = *chatTypeFromCode(type);

        const auto r = answer(f->service->createChat(kind, o));
        // The whole body is compared as text, so key order and the lack of whitespace are part of
        // the expectation, not just the values.
        QCOMPARE(QString::fromUtf8(f->lastBody(QStringLiteral("/chat/create"))), expand(body, *f));
        QCOMPARE(r.code, 0);
        QVERIFY(r.data);
        QCOMPARE(r.data->type, kind);
        QVERIFY(!r.data->uuid.isEmpty());
    }

    // The argument 60 must arrive as page_size, with page fixed at 1. The rows must be the group
    // from init() and the private chat made here.
    void chatListQueryAndRows() {
        const QString direct = f->be.server.createPrivateChat(f->alice.id, f->bob.id);
        const auto r = run(f->service->getChatList(60));
        QCOMPARE(f->lastQuery(QStringLiteral("/chat/list")), QByteArray("page=1&page_size=60"));
        QVERIFY(r.answer);
        QCOMPARE(r.answer->code, 0);
        QStringList ids;
        for (const UserChat &row : *r.answer->data) ids << row.chatId;
        // Both sides are sorted because this test makes no claim about the order in which the
        // server lists chats.
        ids.sort();
        QStringList expected{group, direct};
        expected.sort();
        QCOMPARE(ids, expected);
    }

    void updateChatBody_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QByteArray>("body");
        // An unset avatar or user name is left out, but the description and all seven flags are
        // sent every time. The flags here are ChatUpdate's defaults: the three sending rights
        // true, the rest false.
        QTest::newRow("no avatar, no user name")
            << false
            << QByteArray(R"({"name":"周末群","description":"","is_public":false,"join_approval":false,)"
                          R"("can_send_message":true,"can_send_media":true,"can_send_links":true,)"
                          R"("can_add_members":false,"can_pin_messages":false})");
        QTest::newRow("every field")
            << true
            << QByteArray(R"({"name":"周末群","description":"每周六","avatar":"/uploads/a.png","username":"weekend_club",)"
                          R"("is_public":true,"join_approval":true,"can_send_message":false,"can_send_media":true,)"
                          R"("can_send_links":false,"can_add_members":true,"can_pin_messages":true})");
    }
    void updateChatBody() {
        QFETCH(bool, full);
        QFETCH(QByteArray, body);
        ChatUpdate u;
        u.name = QStringLiteral("周末群");
        if (full) {
            u.description = QStringLiteral("每周六");
            u.avatar = QStringLiteral("/uploads/a.png");
            u.username = QStringLiteral("weekend_club");
            // Every flag assigned in this branch gets the opposite of its default, so a flag that
            // is dropped or swapped shows up in the body. Only canSendMedia keeps its default of
            // true.
            u.isPublic = u.joinApproval = true;
            u.canSendMessage = u.canSendLinks = false;
            u.canAddMembers = u.canPinMessages = true;
        } else {
            u.description = QStringLiteral("");
        }
        const auto r = answer(f->service->updateChat(group, u));
        // The request is looked up by route pattern and method; the concrete path with the group's
        // id is checked separately below.
        const auto req = f->be.server.lastRequest(QStringLiteral("/chat/{id}"), "PUT");
        QVERIFY(req);
        QCOMPARE(req->path, QStringLiteral("/api/v1/chat/") + group);
        QCOMPARE(req->body, body);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.data->name, std::optional<QString>(u.name));
        // The full column doubles as the expected value: the flag is true in the row that sets
        // everything and false in the other.
        QCOMPARE(r.data->isPublic, full);
        QCOMPARE(r.data->canAddMembers, full);
        QCOMPARE(r.data->username.value_or(QString()), full ? QStringLiteral("weekend_club") : QString());
    }

    // The query names the user by uuid, unlike member_ids in the create body, which uses idText().
    void muteStatusQuery() {
        const auto r = answer(f->service->getMuteStatus(group, f->bob.uuid));
        QCOMPARE(f->lastQuery(QStringLiteral("/chat/{id}/mute-status")), ("user_id=" + f->bob.uuid).toUtf8());
        QCOMPARE(r.code, 0);
        QVERIFY(r.data);
        QCOMPARE(r.data->isMuted, false);
    }

    // ---- Answer kinds

    // List and value answers: read only for code 0 with data; a wrong kind
    // throws.
    void listAndValueAnswers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<qint64>("size");
        // The typed parameters give every cell the type its column was declared with. Streaming a
        // bare 0 into a qint64 column would be an int, which Qt Test rejects. Messages go through
        // fromUtf8 because they contain Chinese text, which fromLatin1 would garble.
        auto row = [](const char *name, const char *op, int status, const char *body, bool throws, qint64 code,
                      const char *message, bool hasData, qint64 size) {
            QTest::newRow(name) << QString::fromLatin1(op) << status << QByteArray(body) << throws << code
                                << QString::fromUtf8(message) << hasData << size;
        };
        // The chat list: rows under data's "list".
        row("list: two rows", "chatList", 200, R"({"code":0,"message":"ok","data":{"list":[{"chat_id":"a"},{"chat_id":7}]}})",
            false, 0, "ok", true, 2);
        // A missing list, a null list, null data and no data at all are each read as an empty list
        // with code 0, not as errors.
        row("list: no list key", "chatList", 200, R"({"code":0,"message":"ok","data":{"total":0}})", false, 0, "ok", true, 0);
        row("list: list null", "chatList", 200, R"({"code":0,"message":"ok","data":{"list":null}})", false, 0, "ok", true, 0);
        row("list: data null", "chatList", 200, R"({"code":0,"message":"空","data":null})", false, 0, "空", true, 0);
        row("list: no data", "chatList", 200, R"({"code":0,"message":"空"})", false, 0, "空", true, 0);
        // The row sent with the refusal is ignored: code and message come through, and the list is
        // present but empty.
        row("list: refusal with rows", "chatList", 200,
            R"({"code":1001,"message":"无权访问","data":{"list":[{"chat_id":"a"}]}})", false, 1001, "无权访问", true, 0);
        // The body is not JSON, so the HTTP status becomes the code and the message is one the
        // server did not send.
        row("list: server error", "chatList", 503, "busy", false, 503, "服务器繁忙，请稍后重试", true, 0);
        row("list: data a list", "chatList", 200, R"({"code":0,"data":[]})", true, 0, "", false, 0);
        row("list: list an object", "chatList", 200, R"({"code":0,"data":{"list":{}}})", true, 0, "", false, 0);
        row("list: row not an object", "chatList", 200, R"({"code":0,"data":{"list":[1]}})", true, 0, "", false, 0);
        // A count sent as the text "2" is not converted but throws. Ids are treated differently:
        // the first row sends chat_id once as text and once as the number 7, and both are read.
        row("list: row of wrong kind", "chatList", 200, R"({"code":0,"data":{"list":[{"unread_count":"2"}]}})", true, 0,
            "", false, 0);
        // Members: data itself is the list.
        row("members: bare list", "members", 200, R"({"code":0,"message":"ok","data":[{"user_id":"u1"}]})", false, 0,
            "ok", true, 1);
        row("members: object", "members", 200, R"({"code":0,"message":"ok","data":{"list":[]}})", true, 0, "", false,
            0);
        // A numeric user_id throws here, although the chat list accepts a numeric chat_id.
        row("members: numeric user id", "members", 200, R"({"code":0,"data":[{"user_id":5}]})", true, 0, "", false, 0);
        row("members: code 0 without data", "members", 200, R"({"code":0,"message":"ok"})", false, 0, "ok", true, 0);
        row("members: not found", "members", 404, "", false, 404, "请求的资源不存在", true, 0);
        // Join requests: a fixed success message, no data on failure.
        row("requests: success", "joinRequests", 200,
            R"({"code":0,"message":"查询成功","data":{"list":[{"id":3,"user_id":"u1"}]}})", false, 0, "success", true, 1);
        // Data without a list key still counts as success: the list is empty and the server's
        // message is replaced by the fixed one.
        row("requests: no list", "joinRequests", 200, R"({"code":0,"message":"查询成功","data":{}})", false, 0, "success",
            true, 0);
        // Unlike the chat list and members, a refusal has no data here, not even an empty list,
        // and the server's message is kept.
        row("requests: refused", "joinRequests", 200, R"({"code":403,"message":"需要管理员权限","data":{"list":[]}})",
            false, 403, "需要管理员权限", false, 0);
        // The fixed "success" needs both code 0 and data. With data missing, the server's "ok"
        // stays and hasData is false.
        row("requests: code 0 without data", "joinRequests", 200, R"({"code":0,"message":"ok"})", false, 0, "ok",
            false, 0);
        row("requests: numeric user id", "joinRequests", 200, R"({"code":0,"data":{"list":[{"user_id":9}]}})", true, 0,
            "", false, 0);
        // The toggles: one key of data, its default when absent or null; "size" is the value.
        row("unread count", "unread", 200, R"({"code":0,"message":"ok","data":{"unread_count":4}})", false, 0, "ok", true,
            4);
        row("unread without key", "unread", 200, R"({"code":0,"message":"ok","data":{}})", false, 0, "ok", true, 0);
        row("mute without key", "mute", 200, R"({"code":0,"message":"ok","data":{"is_muted":null}})", false, 0, "ok",
            true, 0);
        row("pin without key", "pin", 200, R"({"code":0,"message":"ok","data":{}})", false, 0, "ok", true, 0);
        // The 3 sent along with the refusal must not surface as a value.
        row("unread refused", "unread", 200, R"({"code":1002,"message":"不是成员","data":{"unread_count":3}})", false, 1002,
            "不是成员", false, 0);
        row("mute code 0 without data", "mute", 200, R"({"code":0,"message":"ok"})", false, 0, "ok", false, 0);
        row("pin not found", "pin", 404, "", false, 404, "请求的资源不存在", false, 0);
        row("mute as text", "mute", 200, R"({"code":0,"data":{"is_muted":"yes"}})", true, 0, "", false, 0);
        // 1.5 throws; it is neither truncated to 1 nor rounded to 2.
        row("unread as fraction", "unread", 200, R"({"code":0,"data":{"unread_count":1.5}})", true, 0, "", false, 0);
        row("pin data a list", "pin", 200, R"({"code":0,"data":[true]})", true, 0, "", false, 0);
    }
    void listAndValueAnswers() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        QFETCH(qint64, size);
        Seen s;
        if (op == QLatin1String("chatList")) {
            // The prepared answer has to be queued before the call, as it applies to the next
            // request that matches this method and route.
            f->be.server.failNext("GET", QStringLiteral("/chat/list"), status, body);
            s = seen(run(f->service->getChatList(30)));
        } else if (op == QLatin1String("members")) {
            f->be.server.failNext("GET", QStringLiteral("/chat/{id}/members"), status, body);
            s = seen(run(f->service->getMembers(group)));
        } else if (op == QLatin1String("joinRequests")) {
            f->be.server.failNext("GET", QStringLiteral("/chat/{id}/join-requests"), status, body);
            s = seen(run(f->service->getJoinRequests(group)));
        } else if (op == QLatin1String("unread")) {
            f->be.server.failNext("POST", QStringLiteral("/chat/{id}/toggle-unread"), status, body);
            s = seen(run(f->service->toggleUnread(group)));
        } else if (op == QLatin1String("mute")) {
            f->be.server.failNext("POST", QStringLiteral("/chat/{id}/mute-chat"), status, body);
            s = seen(run(f->service->toggleMuteChat(group)));
        } else {
            // Reached for "pin", but also for any misspelt op, which would then quietly test
            // togglePin.
            f->be.server.failNext("POST", QStringLiteral("/chat/{id}/pin"), status, body);
            s = seen(run(f->service->togglePin(group)));
        }
        QCOMPARE(s.threw, throws);
        // A throwing call has no answer to compare, so the 0, "" and false in those rows are only
        // fillers.
        if (throws) return;
        QCOMPARE(s.code, code);
        QCOMPARE(s.message, message);
        QCOMPARE(s.hasData, hasData);
        QCOMPARE(s.size, size);
    }

    void membersFromServer() {
        const auto r = run(f->service->getMembers(group));
        QVERIFY(r.answer);
        QCOMPARE(r.answer->code, 0);
        // Alice as creator plus bob and carol from init().
        QCOMPARE(r.answer->data->size(), 3);
        QCOMPARE(r.answer->data->first().userId, f->alice.uuid); // the creator first
        QCOMPARE(r.answer->data->first().role, 3);
    }

    void togglesFromServer() {
        // Two calls in a row: a chat that starts unmuted becomes muted, then unmuted again. The
        // returned value is the state after the toggle, not before it.
        for (bool expected : {true, false}) {
            const auto mute = run(f->service->toggleMuteChat(group));
            QCOMPARE(mute.answer->code, 0);
            QCOMPARE(*mute.answer->data, expected);
        }
        QCOMPARE(*run(f->service->togglePin(group)).answer->data, true);
        // Bob writes the message, so it counts as unread for alice, and the toggle then has
        // something to clear.
        f->be.server.addMessage(group, f->bob.id, QStringLiteral("在吗"));
        const auto unread = run(f->service->toggleUnread(group)); // one unread: the toggle reads it
        QCOMPARE(unread.answer->code, 0);
        QCOMPARE(*unread.answer->data, qint64(0));
        QCOMPARE(f->lastBody(QStringLiteral("/chat/{id}/toggle-unread")), QByteArray());
    }

    // Typed answers: read inside the client; an unreadable payload is
    // (-1, "发生未知错误"), never an exception.
    void typedAnswers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasData");
        auto row = [](const char *name, const char *op, const char *body, qint64 code, const char *message,
                      bool hasData) {
            QTest::newRow(name) << QString::fromLatin1(op) << QByteArray(body) << code << QString::fromUtf8(message)
                                << hasData;
        };
        row("chat of type 0", "getChat", R"({"code":0,"message":"ok","data":{"uuid":"c","type":0}})", -1, "发生未知错误",
            false);
        row("chat as a list", "getChat", R"({"code":0,"message":"ok","data":[]})", -1, "发生未知错误", false);
        // In contrast to the list answers, a typed refusal keeps its data when that data can be
        // read.
        row("refusal still carries the chat", "getChat", R"({"code":1001,"message":"已解散","data":{"uuid":"c","type":2}})",
            1001, "已解散", true);
        // The unreadable payload wins over the server's own refusal: 1001 and its message are lost
        // and -1 is reported.
        row("refusal with an unreadable chat", "getChat", R"({"code":1001,"message":"已解散","data":{"type":9}})", -1,
            "发生未知错误", false);
        // Missing data is not an unreadable payload, so code 0 and the message stay; callers must
        // check for data even on success.
        row("chat without data", "getChat", R"({"code":0,"message":"ok"})", 0, "ok", false);
        row("created chat unreadable", "createChat", R"({"code":0,"data":{"uuid":1,"type":4}})", -1, "发生未知错误",
            false);
        row("updated chat unreadable", "updateChat", R"({"code":0,"data":{"is_public":"no"}})", -1, "发生未知错误", false);
        // The number 1 is not taken as true; only a JSON boolean will do.
        row("mute status unreadable", "muteStatus", R"({"code":0,"data":{"is_muted":1}})", -1, "发生未知错误", false);
        row("mute status", "muteStatus", R"({"code":0,"message":"ok","data":{"is_muted":true}})", 0, "ok", true);
    }
    void typedAnswers() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        Seen s;
        if (op == QLatin1String("getChat")) {
            f->answerNext("GET", QStringLiteral("/chat/{id}"), body);
            s = seen(run(f->service->getChat(group)));
        } else if (op == QLatin1String("createChat")) {
            f->answerNext("POST", QStringLiteral("/chat/create"), body);
            s = seen(run(f->service->createChat(ChatType::group, {.name = QStringLiteral("x")})));
        } else if (op == QLatin1String("updateChat")) {
            f->answerNext("PUT", QStringLiteral("/chat/{id}"), body);
            s = seen(run(f->service->updateChat(group, {.name = QStringLiteral("x")})));
        } else {
            f->answerNext("GET", QStringLiteral("/chat/{id}/mute-status"), body);
            s = seen(run(f->service->getMuteStatus(group, f->bob.uuid)));
        }
        // Checked first, because the -1 rows must come back as ordinary answers and not as parse
        // errors that leave the other fields at their defaults.
        QVERIFY(!s.threw);
        QCOMPARE(s.code, code);
        QCOMPARE(s.message, message);
        QCOMPARE(s.hasData, hasData);
    }

    // ---- Joining, leaving, hiding, join requests (raw answers)

    void joinRequestRoundTrip() {
        const auto channel = answer(f->service->createChat(ChatType::channel, {.name = QStringLiteral("频道"),
                                                                                .description = QStringLiteral("d"),
                                                                                .isPublic = true}));
        QCOMPARE(channel.code, 0);
        // An update sends every flag, set or not, so isPublic has to be repeated here. Leaving it
        // out would send is_public false while switching on approval.
        QCOMPARE(answer(f->service->updateChat(channel.data->uuid, {.name = QStringLiteral("频道"),
                                                                    .description = QStringLiteral("d"),
                                                                    .isPublic = true,
                                                                    .joinApproval = true}))
                     .code,
                 0);

        std::shared_ptr<ApiClient> bobClient;
        auto bobService = serviceOf(f->bob, bobClient);
        const auto joined = answer(bobService->joinChat(channel.data->uuid));
        QCOMPARE(joined.code, 0);
        // The default of false makes a missing key fail the comparison, so the server really has
        // to state that approval is needed.
        QCOMPARE(joined.data->value("requires_approval", false), true);
        QVERIFY(joined.data->contains("message"));
        QCOMPARE(f->lastBody(QStringLiteral("/chat/{id}/join")), QByteArray());

        const auto requests = run(f->service->getJoinRequests(channel.data->uuid));
        QCOMPARE(requests.answer->code, 0);
        // The fixed message of a successful join request list, here against the server's real
        // answer instead of a prepared one.
        QCOMPARE(requests.answer->message, QStringLiteral("success"));
        QCOMPARE(requests.answer->data->size(), 1);
        const JoinRequest request = requests.answer->data->first();
        QCOMPARE(request.userId, f->bob.uuid);

        const auto reviewed = answer(f->service->reviewJoinRequest(channel.data->uuid, request.id, false));
        QCOMPARE(reviewed.code, 0);
        const auto req = f->be.server.lastRequest(QStringLiteral("/chat/{id}/join-requests/{rid}/review"));
        // Both ids go into the path, the chat's first and the request's second; the body holds
        // nothing but the decision.
        QCOMPARE(req->path, QStringLiteral("/api/v1/chat/%1/join-requests/%2/review").arg(channel.data->uuid, request.id));
        QCOMPARE(req->body, QByteArray(R"({"approve":false})"));
        // A reviewed request leaves the pending list even when it was rejected.
        QCOMPARE(run(f->service->getJoinRequests(channel.data->uuid)).answer->data->size(), 0);
        // Rejected: bob is still outside and the server says so in its own words.
        const auto left = answer(bobService->leaveChat(channel.data->uuid));
        QCOMPARE(left.code, 403);
        QCOMPARE(left.message, QStringLiteral("你不是该会话的成员"));
    }

    void leaveAndHidePassAnswersThrough() {
        const auto creator = answer(f->service->leaveChat(group));
        QCOMPARE(creator.code, 403);
        QCOMPARE(creator.message, QStringLiteral("创建者不能退出"));
        QCOMPARE(f->lastBody(QStringLiteral("/chat/{id}/leave")), QByteArray());

        // Hiding works for the creator, who was just refused leaving. The group was alice's only
        // chat, so her list is now empty.
        const auto hidden = answer(f->service->hideChat(group));
        QCOMPARE(hidden.code, 0);
        const auto list = run(f->service->getChatList(30));
        QCOMPARE(list.answer->data->size(), 0);

        std::shared_ptr<ApiClient> bobClient;
        // The temporary service lives until the end of the full expression, so it still exists
        // while answer() runs the call.
        QCOMPARE(answer(serviceOf(f->bob, bobClient)->leaveChat(group)).code, 0);
        // Bob is gone; alice's refused attempt and her hiding the chat changed no membership, so
        // three members become two.
        QCOMPARE(run(f->service->getMembers(group)).answer->data->size(), 2);
    }

    // A call in flight ends normally when the service and every other owner
    // of the client let go meanwhile.
    void callOutlivesService() {
        // The delay holds the answer back, so the service and the client are released before it
        // arrives. The task itself must keep alive whatever it still needs; a bare pointer to the
        // service or client would dangle here.
        f->be.server.delayNext("GET", QStringLiteral("/chat/{id}/members"), 50);
        auto task = f->service->getMembers(group);
        f->service.reset();
        f->client.reset();
        const auto r = run(std::move(task));
        QCOMPARE(r.answer->code, 0);
        QCOMPARE(r.answer->data->size(), 3);
    }

    // ---- Ids in paths

    void refusedPathIdSendsNothing_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("id");
        // Most entries are method names, but reviewRequestId stands for reviewJoinRequest with a
        // valid chat id and the bad value as the request id. Fourteen entries with three ids each
        // give 42 rows.
        const char *ops[] = {"getChat",   "updateChat",   "getMembers",      "getMuteStatus",   "joinChat",
                             "leaveChat", "hideChat",     "toggleUnread",    "toggleMuteChat",  "togglePin",
                             "getJoinRequests", "reviewJoinRequest", "reviewRequestId", "searchMessages"};
        for (const char *op : ops) {
            // Percent-encoding cannot help with these: an empty id leaves an empty segment, and
            // dots are not encoded, so "." and ".." would be resolved away. For example
            // /chat/../members would turn into /members.
            for (const char *id : {"", ".", ".."}) {
                QTest::addRow("%s \"%s\"", op, id) << QString::fromLatin1(op) << QString::fromLatin1(id);
            }
        }
    }
    void refusedPathIdSendsNothing() {
        QFETCH(QString, op);
        QFETCH(QString, id);
        ChatService &s = *f->service;
        Seen r;
        if (op == QLatin1String("getChat")) r = seen(run(s.getChat(id)));
        else if (op == QLatin1String("updateChat")) r = seen(run(s.updateChat(id, {.name = QStringLiteral("x")})));
        else if (op == QLatin1String("getMembers")) r = seen(run(s.getMembers(id)));
        else if (op == QLatin1String("getMuteStatus")) r = seen(run(s.getMuteStatus(id, f->bob.uuid)));
        else if (op == QLatin1String("joinChat")) r = seen(run(s.joinChat(id)));
        else if (op == QLatin1String("leaveChat")) r = seen(run(s.leaveChat(id)));
        else if (op == QLatin1String("hideChat")) r = seen(run(s.hideChat(id)));
        else if (op == QLatin1String("toggleUnread")) r = seen(run(s.toggleUnread(id)));
        else if (op == QLatin1String("toggleMuteChat")) r = seen(run(s.toggleMuteChat(id)));
        else if (op == QLatin1String("togglePin")) r = seen(run(s.togglePin(id)));
        else if (op == QLatin1String("getJoinRequests")) r = seen(run(s.getJoinRequests(id)));
        else if (op == QLatin1String("reviewJoinRequest")) r = seen(run(s.reviewJoinRequest(id, QStringLiteral("1"), true)));
        else if (op == QLatin1String("reviewRequestId")) r = seen(run(s.reviewJoinRequest(group, id, true)));
        else r = seen(run(s.searchMessages(id, QStringLiteral("hi"))));
        QVERIFY(!r.threw);
        // The refusal arrives as a normal answer with code -1 and the service's own message, so
        // callers handle it like any other failure.
        QCOMPARE(r.code, qint64(-1));
        QCOMPARE(r.message, ChatService::invalidIdMessage());
        QCOMPARE(r.size, 0);
        // Of all the operations only getMembers has data here; getJoinRequests returns a list too
        // but gives none on failure.
        QCOMPARE(r.hasData, op == QLatin1String("getMembers")); // a list answer keeps its empty list
        // Proves that the id is refused before anything is sent, not turned down by the server.
        QCOMPARE(f->be.server.requests().size(), 0);
    }

    // Any other id goes out as exactly one encoded segment.
    void idsAreOneEncodedSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("slash") << "a/b" << "/api/v1/chat/a%2Fb/members";
        // The dots stay as they are, but with the slashes as %2F the ".." is no longer a segment
        // of its own and cannot climb out of /chat.
        QTest::newRow("parent path") << "../user/me" << "/api/v1/chat/..%2Fuser%2Fme/members";
        QTest::newRow("query and fragment") << "x?y=1#z" << "/api/v1/chat/x%3Fy%3D1%23z/members";
        // The percent sign itself becomes %25, so "50% off" turns into 50%25%20off and decodes
        // back to the same id.
        QTest::newRow("percent and space") << "50% off" << "/api/v1/chat/50%25%20off/members";
    }
    void idsAreOneEncodedSegment() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        const auto r = run(f->service->getMembers(id));
        QCOMPARE(f->be.server.requests().size(), 1);
        QCOMPARE(f->be.server.requests().first().path, path);
        QCOMPARE(r.answer->code, 404); // no such chat: the id reached the members route whole
        QCOMPARE(r.answer->message, QStringLiteral("会话不存在"));
    }

    void reviewRequestIdIsOneSegment() {
        // Left unencoded, the two ".." would cancel 7 and join-requests, and the path would
        // resolve to the group's /leave/review. The answer is ignored because only the path sent
        // matters here.
        answer(f->service->reviewJoinRequest(group, QStringLiteral("7/../../leave"), true));
        QCOMPARE(f->be.server.requests().size(), 1);
        QCOMPARE(f->be.server.requests().first().path,
                 QStringLiteral("/api/v1/chat/%1/join-requests/7%2F..%2F..%2Fleave/review").arg(group));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc file has to be included
// after it; without that the meta-object code is missing at link time.
LIRUNE_TEST_MAIN(ChatServiceTest)
#include "chat_service_test.moc"
