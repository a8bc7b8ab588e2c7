/*
 * Feeds small JSON texts to the chat model readers and checks two separate things: whether a text
 * is accepted at all, and which values the resulting model holds. Acceptance is table driven: a
 * row names a model, reads() looks up its reader, and the result is compared with the expected
 * flag. The other tests call fromJson directly and compare fields, including the defaults for
 * absent keys. They share process-wide state set once in initTestCase, namely the local time zone
 * and the API host, and the expected times and avatar URLs depend on both.
 */
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/api/models/chat_member.h"
#include "core/services/api/models/join_request.h"
#include "core/services/api/models/user_chat.h"
#include "fake_scheduler.h"
#include "json_read_check.h"
#include "test_main.h"

#include <ctime>
#include <functional>

using namespace lirune;

namespace {

// Handed to ApiConfig in initTestCase. The expected URLs in chatFullRead and avatars_data spell
// this host out as literals, so a change here has to be made there too.
const QString kHost = QStringLiteral("api.test:8443");

Json parse(const QString &text) { return test::parseTestJson(text); }

// Runs the named reader on the text: true when it built a model, false when
// it refused the text.
bool reads(const QString &model, const QString &text) {
    // Built on the first call and reused for later rows. The lambdas drop the model they build,
    // since only acceptance matters here. The keys must match the model names used in
    // readerAcceptance_data letter for letter.
    static const QHash<QString, std::function<void(const Json &)>> readers = {
        {"Chat", [](const Json &j) { Chat::fromJson(j); }},
        {"UserChat", [](const Json &j) { UserChat::fromJson(j); }},
        {"ChatMember", [](const Json &j) { ChatMember::fromJson(j); }},
        {"MuteStatus", [](const Json &j) { MuteStatus::fromJson(j); }},
        {"JoinRequest", [](const Json &j) { JoinRequest::fromJson(j); }},
        {"ChatMediaCounts", [](const Json &j) { ChatMediaCounts::fromJson(j); }},
    };
    // QHash::value gives an empty std::function for an unknown key. Stopping the run there keeps a
    // misspelt model name from being mistaken for a refused text, which would make a row expecting
    // false pass for the wrong reason.
    const auto reader = readers.value(model);
    if (!reader) qFatal("unknown model %s", qPrintable(model));
    return test::readsCleanly(reader, text);
}

// Maps an absent value to a marker text, so that a plain QString column can tell it from a present
// but empty one: no value gives "<null>", an empty string gives "".
QString opt(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<null>"); }

} // namespace

// Tests come in pairs where a table is used: Qt Test runs the slot ending in _data first and then
// calls the slot of the same name once per row.
class ChatModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the zone and host are in place for every
    // row. Shanghai is eight hours ahead of UTC, which the expected values in times_data rely on.
    void initTestCase() {
        // A zone away from UTC, so that zone-less times are visibly taken as local.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library take up the TZ value just set; without it, local time conversion
        // could go on using the zone the process started with.
        tzset();
        ApiConfig::configure(kHost, QString());
    }

    // Which values each reader accepts: a wrong kind fails the whole read,
    // also for keys that are read and not kept; null counts as absent.
    void readerAcceptance_data() {
        // The model travels as a name and not as a function, so that one test body can serve all
        // the readers.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");

        // Rules shared by all six readers: the root must be an object, and no key is mandatory, so
        // "{}" is enough. A null root is refused, although a null value under a key counts as
        // absent.
        for (const char *m : {"Chat", "UserChat", "ChatMember", "MuteStatus", "JoinRequest", "ChatMediaCounts"}) {
            QTest::addRow("%s: empty object", m) << m << "{}" << true;
            QTest::addRow("%s: array", m) << m << "[]" << false;
            QTest::addRow("%s: text", m) << m << "\"x\"" << false;
            QTest::addRow("%s: null", m) << m << "null" << false;
        }

        // The accepted codes are 1 to 3, so 0 and 4 probe both edges of the range. A code outside
        // it fails the read and does not fall back to the default type.
        QTest::newRow("Chat: type 0") << "Chat" << R"({"type":0})" << false;
        QTest::newRow("Chat: type 4") << "Chat" << R"({"type":4})" << false;
        QTest::newRow("Chat: type -1") << "Chat" << R"({"type":-1})" << false;
        // Integer fields go by the JSON kind and not by the numeric value: 2.0 is whole, but it is
        // written as a floating-point number and is refused. The member_count rows for 3.0 and 3e0
        // pin the same rule.
        QTest::newRow("Chat: type 2.0") << "Chat" << R"({"type":2.0})" << false;
        QTest::newRow("Chat: type text") << "Chat" << R"({"type":"2"})" << false;
        QTest::newRow("Chat: type null") << "Chat" << R"({"type":null})" << true;
        QTest::newRow("Chat: id number") << "Chat" << R"({"id":1024})" << true;
        // This number has 24 digits, while the largest unsigned 64-bit value has 20. Ids must
        // therefore not be forced through a 64-bit integer on the way in, or this row would fail.
        QTest::newRow("Chat: id beyond 64 bits") << "Chat" << R"({"id":101844674407370955161524})" << true;
        QTest::newRow("Chat: uuid number") << "Chat" << R"({"uuid":5})" << false;
        QTest::newRow("Chat: is_public 1") << "Chat" << R"({"is_public":1})" << false;
        QTest::newRow("Chat: member_count 3.0") << "Chat" << R"({"member_count":3.0})" << false;
        QTest::newRow("Chat: member_count 3e0") << "Chat" << R"({"member_count":3e0})" << false;
        QTest::newRow("Chat: member_count text") << "Chat" << R"({"member_count":"3"})" << false;
        // The value is 2^63, one more than the largest qint64. It has to be refused, not wrapped
        // round to a negative count.
        QTest::newRow("Chat: member_count too big")
            << "Chat" << R"({"member_count":9223372036854775808})" << false;
        // Roles are checked for kind but not for range, so a negative integer passes, unlike an
        // unknown chat type.
        QTest::newRow("Chat: my_role negative") << "Chat" << R"({"my_role":-1})" << true;
        QTest::newRow("Chat: name number") << "Chat" << R"({"name":5})" << false;
        QTest::newRow("Chat: avatar object") << "Chat" << R"({"avatar":{}})" << false;
        QTest::newRow("Chat: can_send_message 0") << "Chat" << R"({"can_send_message":0})" << false;
        QTest::newRow("Chat: created_at garbage") << "Chat" << R"({"created_at":"yesterday"})" << false;
        QTest::newRow("Chat: created_at number") << "Chat" << R"({"created_at":1714550400})" << false;
        // Even an object is accepted here, so this key must stay outside the kind checks that the
        // other keys go through.
        QTest::newRow("Chat: owner_id any kind") << "Chat" << R"({"owner_id":{"x":1}})" << true;
        QTest::newRow("Chat: all null")
            << "Chat"
            << R"({"id":null,"uuid":null,"type":null,"name":null,"member_count":null,"is_public":null,"created_at":null})"
            << true;

        // Number or text is a choice made per key: chat_id and target_id take numbers here, while
        // uuid in Chat and user_id in ChatMember and JoinRequest refuse them.
        QTest::newRow("UserChat: chat_id number") << "UserChat" << R"({"chat_id":42})" << true;
        QTest::newRow("UserChat: target_id number") << "UserChat" << R"({"target_id":42})" << true;
        QTest::newRow("UserChat: last_msg_type text") << "UserChat" << R"({"last_msg_type":"3"})" << false;
        // The text has the shape of a date, but its month is 13, so the reader has to check the
        // parts of a date and not just the pattern.
        QTest::newRow("UserChat: last_msg_time bad") << "UserChat" << R"({"last_msg_time":"2024-13-01"})" << false;
        QTest::newRow("UserChat: last_msg_text number") << "UserChat" << R"({"last_msg_text":1})" << false;
        QTest::newRow("UserChat: unread_count 1.5") << "UserChat" << R"({"unread_count":1.5})" << false;
        QTest::newRow("UserChat: is_archived 1") << "UserChat" << R"({"is_archived":1})" << false;
        QTest::newRow("UserChat: is_archived true") << "UserChat" << R"({"is_archived":true})" << true;
        // Unlike Chat, a UserChat row takes a type code outside 1 to 3. The field stays a plain
        // number, and userChatRow checks that the 7 survives; only the kind is enforced, as the
        // next row shows.
        QTest::newRow("UserChat: type 7") << "UserChat" << R"({"type":7})" << true;
        QTest::newRow("UserChat: type true") << "UserChat" << R"({"type":true})" << false;

        // A member's user_id has to be text. The rest of this group repeats the strict kind rules
        // for integers, booleans and times, plus null standing for absent.
        QTest::newRow("ChatMember: user_id number") << "ChatMember" << R"({"user_id":5})" << false;
        QTest::newRow("ChatMember: role 1.0") << "ChatMember" << R"({"role":1.0})" << false;
        QTest::newRow("ChatMember: is_online 0") << "ChatMember" << R"({"is_online":0})" << false;
        QTest::newRow("ChatMember: mute_end_time text ok")
            << "ChatMember" << R"({"mute_end_time":"2024-05-01T08:00:00Z"})" << true;
        QTest::newRow("ChatMember: nickname null") << "ChatMember" << R"({"nickname":null})" << true;

        QTest::newRow("MuteStatus: is_muted 1") << "MuteStatus" << R"({"is_muted":1})" << false;
        QTest::newRow("MuteStatus: mute_end_time number") << "MuteStatus" << R"({"mute_end_time":123})" << false;

        // Within one join request the two ids differ: id may be a number, user_id may not.
        QTest::newRow("JoinRequest: id number") << "JoinRequest" << R"({"id":7})" << true;
        QTest::newRow("JoinRequest: user_id number") << "JoinRequest" << R"({"user_id":7})" << false;
        QTest::newRow("JoinRequest: message number") << "JoinRequest" << R"({"message":7})" << false;
        QTest::newRow("JoinRequest: message text") << "JoinRequest" << R"({"message":"let me in"})" << true;

        QTest::newRow("ChatMediaCounts: media 1.5") << "ChatMediaCounts" << R"({"media":1.5})" << false;
        QTest::newRow("ChatMediaCounts: voice text") << "ChatMediaCounts" << R"({"voice":"2"})" << false;
    }
    void readerAcceptance() {
        QFETCH(QString, model);
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(reads(model, json), ok);
    }

    // Covers the values behind the accepted codes, since readerAcceptance checks just that they
    // are accepted. An absent type reads as private, the same as code 1.
    void chatType_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("type");
        QTest::newRow("absent") << "{}" << int(ChatType::private_);
        QTest::newRow("1") << R"({"type":1})" << int(ChatType::private_);
        QTest::newRow("2") << R"({"type":2})" << int(ChatType::group);
        QTest::newRow("3") << R"({"type":3})" << int(ChatType::channel);
    }
    void chatType() {
        QFETCH(QString, json);
        QFETCH(int, type);
        QCOMPARE(int(Chat::fromJson(parse(json)).type), type);
    }

    // Round trips through code and name must return the type they started from, for instance
    // channel to 3 and back to channel. A new ChatType value has to be added to this list to be
    // covered.
    void chatTypeForms() {
        for (ChatType t : {ChatType::private_, ChatType::group, ChatType::channel}) {
            QCOMPARE(chatTypeFromCode(chatTypeCode(t)), t);
            QCOMPARE(chatTypeFromName(chatTypeName(t)), t);
        }
        QCOMPARE(chatTypeCode(ChatType::channel), 3);
        QCOMPARE(chatTypeText(ChatType::private_), QStringLiteral("ChatType.private"));
        QCOMPARE(chatTypeText(ChatType::group), QStringLiteral("ChatType.group"));
        // The underscore belongs to the C++ enumerator, because private is a keyword. It must not
        // leak into the name form, so a lookup with it finds nothing.
        QVERIFY(!chatTypeFromName(u"private_"));
    }

    // The fake clock has to exist before the read: a missing created_at is filled with the current
    // time, and the last check compares that with clock.now() exactly.
    void chatDefaults() {
        FakeScheduler clock;
        const Chat c = Chat::fromJson(parse(R"({"type":2})"));
        QCOMPARE(c.type, ChatType::group);
        QVERIFY(c.id.isEmpty());
        QVERIFY(c.uuid.isEmpty());
        QVERIFY(!c.name && !c.avatar && !c.description && !c.inviteLink && !c.username && !c.targetUserId);
        QCOMPARE(c.memberCount, 0);
        QCOMPARE(c.myRole, 0);
        // Permissions default in two directions: sending is allowed unless the server says
        // otherwise, while adding members and pinning have to be granted.
        QVERIFY(c.canSendMessage && c.canSendMedia && c.canSendLinks);
        QVERIFY(!c.canAddMembers && !c.canPinMessages && !c.joinApproval);
        QVERIFY(!c.pendingRequest && !c.isPublic);
        QCOMPARE(c.createdAt, clock.now());
    }

    // The flags are sent with the opposite of their defaults, such as can_send_media false and
    // join_approval true, so a key that was not read would show up as a failed check. The numeric
    // id 1024 comes back as text, and the avatar path gains the API host.
    void chatFullRead() {
        const Chat c = Chat::fromJson(parse(R"({)"
            R"("id":1024,"uuid":"c-1","type":3,"name":"News","avatar":"/uploads/a.png","description":"d",)"
            R"("member_count":12,"online_count":3,"my_role":2,"pending_request":true,"is_public":true,"status":1,)"
            R"("invite_link":"https://x/j","username":"news","target_user_id":"u9","emoji_avatar":"🐱",)"
            R"("nickname_color":"#f00","can_send_message":false,"can_send_media":false,"can_send_links":false,)"
            R"("can_add_members":true,"can_pin_messages":true,"join_approval":true,)"
            R"("created_at":"2024-05-01T08:00:00Z","owner_id":77})"));
        QCOMPARE(c.id, QStringLiteral("1024"));
        QCOMPARE(c.uuid, QStringLiteral("c-1"));
        QCOMPARE(c.type, ChatType::channel);
        QCOMPARE(opt(c.name), QStringLiteral("News"));
        QCOMPARE(opt(c.avatar), QStringLiteral("https://api.test:8443/uploads/a.png"));
        QCOMPARE(c.memberCount, 12);
        QCOMPARE(c.onlineCount, 3);
        QCOMPARE(c.myRole, 2);
        QVERIFY(c.pendingRequest && c.isPublic);
        QCOMPARE(c.status, 1);
        QCOMPARE(opt(c.targetUserId), QStringLiteral("u9"));
        QCOMPARE(opt(c.emojiAvatar), QStringLiteral("🐱"));
        QVERIFY(!c.canSendMessage && !c.canSendMedia && !c.canSendLinks);
        QVERIFY(c.canAddMembers && c.canPinMessages && c.joinApproval);
        QCOMPARE(c.createdAt.toIsoUtc(), QStringLiteral("2024-05-01T08:00:00.000Z"));
    }

    // Keys may come in any order and interleaved with unknown ones.
    void keysInAnyOrder() {
        const Json sent = parse(R"({"id":7,"x1":1,"uuid":"c-7","type":3,"x2":[],"name":"N","member_count":4,)"
                                R"("is_public":true,"can_send_links":false,"created_at":"2024-05-01T08:00:00Z"})");
        // The keys are gathered first because the reversed object is filled by walking them
        // backwards.
        std::vector<std::string> keys;
        for (const auto &item : sent.items()) keys.push_back(item.key());
        Json reversed = Json::object();
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) reversed[*k] = sent[*k];
        // Guards the test itself. If Json sorted its keys, can_send_links would come first;
        // finding created_at at the front shows that insertion order is kept and that the two
        // inputs really differ in order.
        QCOMPARE(reversed.begin().key(), std::string("created_at"));
        for (const Json &j : {sent, reversed}) {
            const Chat c = Chat::fromJson(j);
            QCOMPARE(c.id, QStringLiteral("7"));
            QCOMPARE(c.uuid, QStringLiteral("c-7"));
            QCOMPARE(c.type, ChatType::channel);
            QCOMPARE(opt(c.name), QStringLiteral("N"));
            QCOMPARE(c.memberCount, 4);
            // can_send_media is missing from the input, so its true default must hold in both
            // orders, next to can_send_links, which was sent as false.
            QVERIFY(c.isPublic && !c.canSendLinks && c.canSendMedia);
            QCOMPARE(c.createdAt.toIsoUtc(), QStringLiteral("2024-05-01T08:00:00.000Z"));
        }
    }

    // Media paths become absolute URLs on the API host, except in a join request.
    void avatars_data() {
        QTest::addColumn<QString>("avatar"); // JSON value
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("unchanged");
        QTest::newRow("server path") << "\"/uploads/a.png\"" << "https://api.test:8443/uploads/a.png"
                                     << "/uploads/a.png";
        // An empty path stays empty and does not turn into the bare host address; null stays
        // absent. Both differ from a real path, which gains the host.
        QTest::newRow("empty") << "\"\"" << "" << "";
        QTest::newRow("null") << "null" << "<null>" << "<null>";
        QTest::newRow("elsewhere") << "\"https://cdn.example/a.png\"" << "https://cdn.example/a.png"
                                   << "https://cdn.example/a.png";
        // A loopback address is rewritten to the API host: scheme, host and port are replaced,
        // while the path and the query ?x=1 are kept. The absolute address in the row above is
        // left alone.
        QTest::newRow("loopback host") << "\"http://127.0.0.1:9000/uploads/b.jpg?x=1\""
                                       << "https://api.test:8443/uploads/b.jpg?x=1"
                                       << "http://127.0.0.1:9000/uploads/b.jpg?x=1";
    }
    void avatars() {
        QFETCH(QString, avatar);
        QFETCH(QString, absolute);
        QFETCH(QString, unchanged);
        // The column holds a raw JSON value, quotes included, so that the null row can insert the
        // bare word null and not a text.
        const Json j = parse(QStringLiteral(R"({"avatar":%1})").arg(avatar));
        QCOMPARE(opt(Chat::fromJson(j).avatar), absolute);
        QCOMPARE(opt(UserChat::fromJson(j).avatar), absolute);
        QCOMPARE(opt(ChatMember::fromJson(j).avatar), absolute);
        QCOMPARE(opt(JoinRequest::fromJson(j).avatar), unchanged);
    }

    // Local values are UTC plus eight hours. The offset row goes from 08:00+02:00 to 06:00 UTC and
    // then 14:00 local, and the row without a zone reads 08:00 as local, giving 00:00 UTC.
    // Fractions print with three digits, or six when there are microseconds.
    void times_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("local");
        QTest::newRow("utc") << "2024-05-01T08:00:00Z" << "2024-05-01T08:00:00.000Z" << "2024-05-01T16:00:00.000";
        QTest::newRow("offset") << "2024-05-01T08:00:00+02:00" << "2024-05-01T06:00:00.000Z"
                                << "2024-05-01T14:00:00.000";
        QTest::newRow("no zone is local") << "2024-05-01T08:00:00" << "2024-05-01T00:00:00.000Z"
                                          << "2024-05-01T08:00:00.000";
        QTest::newRow("micros kept") << "2024-05-01T08:00:00.123456Z" << "2024-05-01T08:00:00.123456Z"
                                     << "2024-05-01T16:00:00.123456";
    }
    void times() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        QFETCH(QString, local);
        const Chat c = Chat::fromJson(parse(QStringLiteral(R"({"created_at":"%1"})").arg(text)));
        QCOMPARE(c.createdAt.toIsoUtc(), utc);
        QCOMPARE(c.createdAt.toIsoLocal(), local);
        const UserChat u = UserChat::fromJson(parse(QStringLiteral(R"({"last_msg_time":"%1"})").arg(text)));
        // The time is optional in UserChat, unlike createdAt in Chat. Dereferencing it relies on
        // every row supplying a time.
        QCOMPARE(u.lastMsgTime->toIsoUtc(), utc);
    }

    // Zero stands for no sender, as a number or as text. The match is on exactly "0": "00" is kept
    // as an id, and an empty text stays a present, empty value.
    void lastMsgSenderId_data() {
        QTest::addColumn<QString>("value"); // JSON value, empty for absent
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << "" << "<null>";
        QTest::newRow("null") << "null" << "<null>";
        QTest::newRow("number 0") << "0" << "<null>";
        QTest::newRow("text 0") << "\"0\"" << "<null>";
        QTest::newRow("number 17") << "17" << "17";
        QTest::newRow("text 17") << "\"17\"" << "17";
        QTest::newRow("text 00 is an id") << "\"00\"" << "00";
        QTest::newRow("empty text") << "\"\"" << "";
    }
    void lastMsgSenderId() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // An empty cell leaves the key out altogether. The empty text row is not caught by this,
        // because its cell holds two quote characters.
        const QString json = value.isEmpty() ? QStringLiteral("{}")
                                             : QStringLiteral(R"({"last_msg_sender_id":%1})").arg(value);
        QCOMPARE(opt(UserChat::fromJson(parse(json)).lastMsgSenderId), expected);
    }

    // Splits the fields into those that can be absent, such as type and targetId, and those that
    // fall back to an empty text, zero or false.
    void userChatRow() {
        const UserChat none = UserChat::fromJson(parse("{}"));
        QVERIFY(!none.type && !none.lastMsgType && !none.lastMsgTime && !none.targetId && !none.targetUuid);
        QVERIFY(none.id.isEmpty() && none.chatId.isEmpty());
        QCOMPARE(none.unreadCount, 0);
        QVERIFY(!none.isPinned && !none.isMuted);

        const UserChat r = UserChat::fromJson(parse(R"({)"
            R"("id":5,"chat_id":"c-1","target_id":42,"target_uuid":"u-42","last_msg_text":"hi",)"
            R"("last_msg_type":2,"last_msg_sender":"Ann","unread_count":3,"is_pinned":true,"is_muted":true,)"
            R"("name":"Ann","type":7,"member_count":2,"status":2,"is_archived":false})"));
        QCOMPARE(r.id, QStringLiteral("5"));
        QCOMPARE(r.chatId, QStringLiteral("c-1"));
        QCOMPARE(opt(r.targetId), QStringLiteral("42"));
        QCOMPARE(opt(r.targetUuid), QStringLiteral("u-42"));
        // The expected side is spelled as an optional of the same type, so the check covers
        // presence and value at once.
        QCOMPARE(r.lastMsgType, std::optional<qint64>(2));
        QCOMPARE(r.type, std::optional<qint64>(7));
        QCOMPARE(r.unreadCount, 3);
        QVERIFY(r.isPinned && r.isMuted);
        QCOMPARE(r.status, 2);
    }

    void memberDefaultsAndDisplayName_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("nickname") << R"({"nickname":"Ann","username":"ann"})" << "Ann";
        // An empty nickname counts as none, so the username is shown. With neither present the
        // display name is empty, not absent.
        QTest::newRow("empty nickname") << R"({"nickname":"","username":"ann"})" << "ann";
        QTest::newRow("neither") << "{}" << "";
    }
    void memberDefaultsAndDisplayName() {
        QFETCH(QString, json);
        QFETCH(QString, displayName);
        const ChatMember m = ChatMember::fromJson(parse(json));
        QCOMPARE(m.displayName(), displayName);
        // No row sends a role, so 1 is the default, whereas Chat::myRole defaults to 0.
        QCOMPARE(m.role, 1);
        QVERIFY(!m.isOnline && !m.isMuted && !m.muteEndTime);
    }

    // Both models treat a missing time differently: an absent mute end stays absent, while an
    // absent created_at in a join request becomes the current time, hence the fake clock made
    // before the read.
    void muteStatusAndJoinRequest() {
        FakeScheduler clock;
        const MuteStatus s = MuteStatus::fromJson(parse(R"({"is_muted":true,"mute_end_time":"2024-05-01T08:00:00Z"})"));
        QVERIFY(s.isMuted);
        QCOMPARE(s.muteEndTime->toIsoUtc(), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QVERIFY(!MuteStatus::fromJson(parse("{}")).muteEndTime);

        const JoinRequest j = JoinRequest::fromJson(
            parse(R"({"id":88,"user_id":"u1","nickname":"Bo","username":"bo","message":"hi"})"));
        QCOMPARE(j.id, QStringLiteral("88"));
        QCOMPARE(j.userId, QStringLiteral("u1"));
        QCOMPARE(opt(j.username), QStringLiteral("bo"));
        QCOMPARE(j.createdAt, clock.now());
    }

    // The unknown key "other" holds a text and must not upset the read, although a text under a
    // known key such as voice is refused.
    void mediaCounts() {
        const auto c = ChatMediaCounts::fromJson(parse(R"({"media":4,"file":3,"link":2,"voice":1,"other":"x"})"));
        QCOMPARE(c.media, 4);
        QCOMPARE(c.file, 3);
        QCOMPARE(c.link, 2);
        QCOMPARE(c.voice, 1);
        const auto none = ChatMediaCounts::fromJson(parse("{}"));
        QCOMPARE(none.media + none.file + none.link + none.voice, 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it for the test slots to be found.
LIRUNE_TEST_MAIN(ChatModelsTest)
#include "chat_models_test.moc"
