/*
 * Checks how message, search and chat-media models are read from JSON, written back and queried. A
 * large table feeds small texts to each reader and states whether it accepts them, which fixes how
 * strict the readers are about types. Other tests look at defaults, a full message, exact written
 * text and a round trip. Search and chat-media items keep their content as raw JSON and interpret
 * it only when a value is asked for, so errors inside it surface later than in a full message.
 * Tests that compare a missing time create a FakeScheduler before reading, and expected absolute
 * URLs rely on the server address set once at the start.
 */
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/chat_media.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "core/services/api/models/search_message.h"
#include "fake_scheduler.h"
#include "json_read_check.h"
#include "test_main.h"

#include <functional>

// Test data note: moc misreads multi-line raw strings and raw strings that
// begin with a quote, so JSON here is single-line R"({...})" or escaped.

using namespace lirune;

namespace {

// Has to match the host and port configured in initTestCase. The address given there has no
// scheme, so the https here is part of what the tests expect.
const QString kOrigin = QStringLiteral("https://api.test:8443");

Json parse(const QString &text) { return test::parseTestJson(text); }

// Comparing text rather than values makes the tests sensitive to the order of keys and to keys
// that are left out.
QString dump(const Json &j) { return toJsonText(j); }

// Runs the named reader on the text: true when it built a model, false when
// it refused the text.
bool reads(const QString &model, const QString &text) {
    // The readers drop the model they build, because only the acceptance counts. The table is
    // static, so it is built once and not again for each row.
    static const QHash<QString, std::function<void(const Json &)>> readers = {
        {"Message", [](const Json &j) { Message::fromJson(j); }},
        {"MessageContent", [](const Json &j) { MessageContent::fromJson(j); }},
        {"MediaInfo", [](const Json &j) { MediaInfo::fromJson(j); }},
        {"FileInfo", [](const Json &j) { FileInfo::fromJson(j); }},
        {"VoiceInfo", [](const Json &j) { VoiceInfo::fromJson(j); }},
        {"ContactCardInfo", [](const Json &j) { ContactCardInfo::fromJson(j); }},
        {"ReplyInfo", [](const Json &j) { ReplyInfo::fromJson(j); }},
        {"ReactionInfo", [](const Json &j) { ReactionInfo::fromJson(j); }},
        {"SearchMessageResult", [](const Json &j) { SearchMessageResult::fromJson(j); }},
        {"SearchMessageItem", [](const Json &j) { SearchMessageItem::fromJson(j); }},
        {"ChatMediaResult", [](const Json &j) { ChatMediaResult::fromJson(j); }},
        {"ChatMediaItem", [](const Json &j) { ChatMediaItem::fromJson(j); }},
    };
    // An unknown name yields an empty std::function. It must stop the run, since a misspelled
    // model in the table could otherwise pass for a refusal.
    const auto reader = readers.value(model);
    if (!reader) qFatal("unknown model %s", qPrintable(model));
    return test::readsCleanly(reader, text);
}

// Gives optional strings and numbers one text form, so that a single QString column can hold every
// expectation. An absent value reads "<null>" and stays distinct from an empty string.
template <class T>
QString opt(const std::optional<T> &v) {
    if (!v) return QStringLiteral("<null>");
    // The branch has to be chosen at compile time, because QString::number has no form for a
    // QString and the other branch wouldn't compile for it.
    if constexpr (std::is_same_v<T, QString>) return *v;
    else return QString::number(*v);
}

// Calls a derived value; "<error>" when it raised a read error.
template <class F>
QString derived(F &&f) {
    // Only read errors become text. Any other exception passes through and fails the test instead
    // of matching a row that expects "<error>".
    try {
        return opt(f());
    } catch (const JsonReadError &) {
        return QStringLiteral("<error>");
    }
}

} // namespace

class MessageModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots. Without it the relative avatar and media
    // paths could not be compared with kOrigin.
    void initTestCase() { ApiConfig::configure(QStringLiteral("api.test:8443"), QString()); }

    void readerAcceptance_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");

        // Twelve models with three rows each: no key is required by any reader, but the top level
        // has to be an object. A list is refused even when it holds a valid object.
        for (const char *m : {"Message", "MessageContent", "MediaInfo", "FileInfo", "VoiceInfo", "ContactCardInfo",
                              "ReplyInfo", "ReactionInfo", "SearchMessageResult", "SearchMessageItem",
                              "ChatMediaResult", "ChatMediaItem"}) {
            QTest::addRow("%s: empty object", m) << m << "{}" << true;
            QTest::addRow("%s: array", m) << m << "[{}]" << false;
            QTest::addRow("%s: number", m) << m << "1" << false;
        }

        // Only id may be a number, which is turned into text. The other id fields in the next rows
        // insist on text.
        QTest::newRow("Message: id number") << "Message" << R"({"id":5})" << true;
        QTest::newRow("Message: chat_id number") << "Message" << R"({"chat_id":5})" << false;
        QTest::newRow("Message: sender_id number") << "Message" << R"({"sender_id":5})" << false;
        QTest::newRow("Message: msg_id number") << "Message" << R"({"msg_id":5})" << false;
        // A number written with a decimal point is no integer here, even when its value is whole,
        // and digits in quotes aren't converted. Negative values pass, as there is no range check.
        QTest::newRow("Message: seq 3.0") << "Message" << R"({"seq":3.0})" << false;
        QTest::newRow("Message: seq text") << "Message" << R"({"seq":"3"})" << false;
        QTest::newRow("Message: seq negative") << "Message" << R"({"seq":-3})" << true;
        QTest::newRow("Message: type true") << "Message" << R"({"type":true})" << false;
        // Flags take true or false only; 1 isn't read as true.
        QTest::newRow("Message: is_revoked 1") << "Message" << R"({"is_revoked":1})" << false;
        // A time that can't be parsed refuses the whole message. An absent created_at, by
        // contrast, falls back to the current time.
        QTest::newRow("Message: edited_at bad") << "Message" << R"({"edited_at":"soon"})" << false;
        QTest::newRow("Message: mentions texts") << "Message" << R"({"mentions":["a","b"]})" << true;
        // One wrong element refuses the whole message; the list isn't filtered down to its usable
        // entries.
        QTest::newRow("Message: mentions number") << "Message" << R"({"mentions":["a",1]})" << false;
        QTest::newRow("Message: mentions not a list") << "Message" << R"({"mentions":"a"})" << false;
        // For both lists null counts as absent, while a value of another type is an error.
        QTest::newRow("Message: mentions null") << "Message" << R"({"mentions":null})" << true;
        QTest::newRow("Message: reactions null") << "Message" << R"({"reactions":null})" << true;
        QTest::newRow("Message: reactions object") << "Message" << R"({"reactions":{}})" << false;
        QTest::newRow("Message: reaction not an object") << "Message" << R"({"reactions":[1]})" << false;
        // Reactions are read together with the message, so a wrong field inside one of them
        // refuses the message too.
        QTest::newRow("Message: reaction user_id number")
            << "Message" << R"({"reactions":[{"emoji":"👍","user_id":3}]})" << false;
        QTest::newRow("Message: reaction bad time")
            << "Message" << R"({"reactions":[{"created_at":"x"}]})" << false;
        // Content has to be an object or null. Bare text isn't taken as a shorthand for a text
        // message.
        QTest::newRow("Message: content text") << "Message" << R"({"content":"hi"})" << false;
        QTest::newRow("Message: content list") << "Message" << R"({"content":[]})" << false;
        QTest::newRow("Message: content null") << "Message" << R"({"content":null})" << true;
        // The content parts are read at once, so a wrong type at any depth tested here stops the
        // whole read. Search items differ, as their rows below show.
        QTest::newRow("Message: content text number") << "Message" << R"({"content":{"text":5}})" << false;
        QTest::newRow("Message: media not an object") << "Message" << R"({"content":{"media":"u"}})" << false;
        QTest::newRow("Message: media width 1.5")
            << "Message" << R"({"content":{"media":{"width":1.5}}})" << false;
        QTest::newRow("Message: medias object") << "Message" << R"({"content":{"medias":{}}})" << false;
        QTest::newRow("Message: medias element text") << "Message" << R"({"content":{"medias":["u"]}})" << false;
        QTest::newRow("Message: voice duration text")
            << "Message" << R"({"content":{"voice":{"duration":"3"}}})" << false;
        QTest::newRow("Message: file size 1.0") << "Message" << R"({"content":{"file":{"size":1.0}}})" << false;
        QTest::newRow("Message: contact user_id number")
            << "Message" << R"({"content":{"contact":{"user_id":9}}})" << false;
        QTest::newRow("Message: reply_to text") << "Message" << R"({"reply_to":"m1"})" << false;
        QTest::newRow("Message: reply_to sender_id number")
            << "Message" << R"({"reply_to":{"sender_id":7}})" << false;
        // Extra keys are skipped with whatever they hold, including the fraction 2.5 that an
        // integer field would refuse, so the server can add fields without breaking the reader.
        QTest::newRow("Message: unknown keys ignored") << "Message" << R"({"extra":{"a":[1,2.5]}})" << true;

        QTest::newRow("SearchMessageResult: total text") << "SearchMessageResult" << R"({"total":"3"})" << false;
        QTest::newRow("SearchMessageResult: list object") << "SearchMessageResult" << R"({"list":{}})" << false;
        // The elements are read with the result, so one bad element fails the whole page.
        QTest::newRow("SearchMessageResult: list element number")
            << "SearchMessageResult" << R"({"list":[1]})" << false;
        QTest::newRow("SearchMessageItem: id number") << "SearchMessageItem" << R"({"id":3})" << true;
        QTest::newRow("SearchMessageItem: chat_id number") << "SearchMessageItem" << R"({"chat_id":3})" << false;
        QTest::newRow("SearchMessageItem: type 1.0") << "SearchMessageItem" << R"({"type":1.0})" << false;
        QTest::newRow("SearchMessageItem: content text") << "SearchMessageItem" << R"({"content":"x"})" << false;
        // Accepted because the item stores its content unread. The wrong type shows up when text()
        // is called, which the searchResult test checks.
        QTest::newRow("SearchMessageItem: content text number is read later")
            << "SearchMessageItem" << R"({"content":{"text":5}})" << true;

        QTest::newRow("ChatMediaResult: page 1.5") << "ChatMediaResult" << R"({"page":1.5})" << false;
        QTest::newRow("ChatMediaResult: limit text") << "ChatMediaResult" << R"({"limit":"20"})" << false;
        // The error lies in a field of the item itself, not in its content, so it is raised during
        // the read and refuses the whole result.
        QTest::newRow("ChatMediaResult: item sender_id number")
            << "ChatMediaResult" << R"({"list":[{"sender_id":4}]})" << false;
        QTest::newRow("ChatMediaItem: sender_avatar number")
            << "ChatMediaItem" << R"({"sender_avatar":4})" << false;
        // The shape of content is checked at once although its fields are read later: a list is
        // refused here, while an object with wrong fields inside would pass.
        QTest::newRow("ChatMediaItem: content list") << "ChatMediaItem" << R"({"content":[]})" << false;
    }
    void readerAcceptance() {
        QFETCH(QString, model);
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(reads(model, json), ok);
    }

    void messageDefaults() {
        // Created before the read, because a message without created_at takes the time of this
        // clock, and the comparison below needs the two to be equal.
        FakeScheduler clock;
        const Message m = Message::fromJson(parse("{}"));
        QVERIFY(m.id.isEmpty() && m.msgId.isEmpty() && m.clientMsgId.isEmpty() && m.chatId.isEmpty());
        QVERIFY(m.senderId.isEmpty() && m.senderName.isEmpty());
        QVERIFY(!m.senderAvatar && !m.senderNicknameColor && !m.senderEmojiAvatar);
        QCOMPARE(m.type, MessageTypeCode::text);
        QCOMPARE(m.seq, 0);
        // Not 0: a message without a status counts as 1, and so does one without a type.
        QCOMPARE(m.status, 1);
        QVERIFY(!m.content.text && !m.content.media && !m.content.medias && !m.content.voice && !m.content.file &&
                !m.content.contact);
        QVERIFY(!m.replyTo);
        QVERIFY(m.reactions.isEmpty());
        QVERIFY(!m.isRevoked && !m.isEdited);
        QCOMPARE(m.createdAt, clock.now());
        QVERIFY(!m.editedAt);

        // An explicit null has to act like a missing key and give the same defaults.
        const Message nulls = Message::fromJson(parse(R"({"type":null,"reactions":null,"content":null,"seq":null})"));
        QCOMPARE(nulls.type, 1);
        QVERIFY(nulls.reactions.isEmpty());
        QVERIFY(!nulls.content.text);
    }

    void messageFullRead() {
        FakeScheduler clock;
        // One text with nearly all fields, to catch values read from the wrong key. The second
        // reaction leaves out its name and time on purpose of the fallback checked below.
        const Message m = Message::fromJson(parse(
            R"({"id":901,"msg_id":"m-9","client_msg_id":"c-uuid","chat_id":"chat-1","seq":42,)"
            R"("sender_id":"u-1","sender_name":"Ann","sender_avatar":"/uploads/ann.png",)"
            R"("sender_nickname_color":"#0f0","sender_emoji_avatar":"🐼","type":3,)"
            R"("content":{"text":"look","media":{"url":"/uploads/v.mp4","thumbnail":"/uploads/v.jpg",)"
            R"("width":640,"height":360,"duration":12000,"size":99,"mime_type":"video/mp4"}},)"
            R"("reply_to":{"msg_id":"m-1","sender_id":"u-2","sender_name":"Bo","content":"hi"},)"
            R"("reactions":[{"emoji":"👍","user_id":"u-2","user_name":"Bo","created_at":"2024-05-01T08:00:00Z"},)"
            R"({"emoji":"❤","user_id":"u-3"}],"status":3,"is_revoked":false,"is_edited":true,)"
            R"("created_at":"2024-05-01T07:00:00Z","edited_at":"2024-05-01T07:30:00Z","mentions":["u-2"]})"));
        // The JSON holds the number 901; the model keeps ids as text.
        QCOMPARE(m.id, QStringLiteral("901"));
        QCOMPARE(m.msgId, QStringLiteral("m-9"));
        QCOMPARE(m.clientMsgId, QStringLiteral("c-uuid"));
        QCOMPARE(m.chatId, QStringLiteral("chat-1"));
        QCOMPARE(m.seq, 42);
        // The sender's avatar becomes an absolute URL while the message is read, unlike the URLs
        // inside the content further down.
        QCOMPARE(opt(m.senderAvatar), kOrigin + QStringLiteral("/uploads/ann.png"));
        QCOMPARE(m.type, MessageTypeCode::video);
        QCOMPARE(opt(m.content.text), QStringLiteral("look"));
        // Content URLs stay as the server sent them.
        QCOMPARE(m.content.media->url, QStringLiteral("/uploads/v.mp4"));
        QCOMPARE(opt(m.content.media->thumbnail), QStringLiteral("/uploads/v.jpg"));
        // opt turns the number into text, hence the quoted 12000.
        QCOMPARE(opt(m.content.media->duration), QStringLiteral("12000"));
        QCOMPARE(m.replyTo->senderName, QStringLiteral("Bo"));
        QCOMPARE(m.reactions.size(), 2);
        QCOMPARE(m.reactions[0].emoji, QStringLiteral("👍"));
        // The written form carries milliseconds even when the input had none.
        QCOMPARE(m.reactions[0].createdAt.toIsoUtc(), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QCOMPARE(m.reactions[1].userId, QStringLiteral("u-3"));
        // A reaction without a time gets the clock's present, as a message does.
        QCOMPARE(m.reactions[1].createdAt, clock.now());
        QCOMPARE(m.status, 3);
        QVERIFY(m.isEdited && !m.isRevoked);
        QCOMPARE(m.editedAt->toIsoUtc(), QStringLiteral("2024-05-01T07:30:00.000Z"));
    }

    void contentLists() {
        // Absent and empty are different states: without the key the optional has no value, while
        // [] gives a list with no elements. The writers keep the difference, leaving the key out
        // in one case and writing "medias":[] in the other.
        QVERIFY(!MessageContent::fromJson(parse("{}")).medias);
        const auto empty = MessageContent::fromJson(parse(R"({"medias":[]})"));
        QVERIFY(empty.medias && empty.medias->isEmpty());
        const auto two = MessageContent::fromJson(parse(R"({"medias":[{"url":"a"},{"url":"b","size":2}]})"));
        // The order of the list is kept, and an element may omit its size.
        QCOMPARE(two.medias->size(), 2);
        QCOMPARE(two.medias->at(1).url, QStringLiteral("b"));
        QCOMPARE(two.medias->at(1).size, 2);
    }

    void writers_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");

        // The optional fields thumbnail, width, height and duration stay unset here, so their keys
        // must be missing from the output rather than written as null or 0.
        const MediaInfo bare{.url = "u1", .size = 5, .mimeType = "image/png"};
        const MediaInfo full{.url = "u2",
                             .thumbnail = "t2",
                             .width = 640,
                             .height = 360,
                             .duration = 12000,
                             .size = 7,
                             .mimeType = "video/mp4"};
        QTest::newRow("media: only the set keys")
            << dump(bare.toJson()) << R"({"url":"u1","size":5,"mime_type":"image/png"})";
        QTest::newRow("media: all keys")
            << dump(full.toJson())
            << R"({"url":"u2","thumbnail":"t2","width":640,"height":360,"duration":12000,"size":7,"mime_type":"video/mp4"})";
        // A caption that is set but empty is still written; only an unset one drops its key. A
        // content with nothing set, in the next row, becomes an empty object.
        QTest::newRow("content: empty caption and media")
            << dump(MessageContent{.text = "", .media = bare}.toJson())
            << R"({"text":"","media":{"url":"u1","size":5,"mime_type":"image/png"}})";
        QTest::newRow("content: nothing") << dump(MessageContent{}.toJson()) << "{}";
        QTest::newRow("content: empty album") << dump(MessageContent{.medias = QList<MediaInfo>{}}.toJson())
                                              << R"({"medias":[]})";
        // The keys follow a fixed order whatever parts are set. In the pattern %1 is the bare
        // media and appears twice, %2 is the full one; both are filled in a single pass, so
        // inserted text isn't searched for further placeholders.
        QTest::newRow("content: all parts in order")
            << dump(MessageContent{.text = "t",
                                   .media = bare,
                                   .medias = QList<MediaInfo>{full, bare},
                                   .voice = VoiceInfo{.url = "v", .duration = 3000, .size = 9},
                                   .file = FileInfo{.url = "f", .name = "a.pdf", .size = 1, .mimeType = "application/pdf"},
                                   .contact = ContactCardInfo{.userId = "u", .nickname = "n"}}
                        .toJson())
            << QStringLiteral(R"({"text":"t","media":%1,"medias":[%2,%1],"voice":{"url":"v","duration":3000,"size":9},)"
                              R"("file":{"url":"f","name":"a.pdf","size":1,"mime_type":"application/pdf"},)"
                              R"("contact":{"user_id":"u","nickname":"n"}})")
                   .arg(dump(bare.toJson()), dump(full.toJson()));
        // File and voice parts have no optional keys: unset fields are written as empty text or 0,
        // unlike the optional ones of a media part.
        QTest::newRow("file: always four keys")
            << dump(FileInfo{}.toJson()) << R"({"url":"","name":"","size":0,"mime_type":""})";
        QTest::newRow("voice: always three keys") << dump(VoiceInfo{}.toJson()) << R"({"url":"","duration":0,"size":0})";
        QTest::newRow("contact: id and nickname alone")
            << dump(ContactCardInfo{.userId = "u7", .nickname = "Ann"}.toJson()) << R"({"user_id":"u7","nickname":"Ann"})";
        // The empty username is written because it is set, while the row above leaves it unset and
        // gets no key.
        QTest::newRow("contact: all keys in order")
            << dump(ContactCardInfo{.userId = "u7",
                                    .nickname = "Ann",
                                    .username = "",
                                    .avatar = "/a.png",
                                    .bio = "b",
                                    .nicknameColor = "#f00",
                                    .emojiAvatar = "🐱"}
                        .toJson())
            << R"({"user_id":"u7","nickname":"Ann","username":"","avatar":"/a.png","bio":"b","nickname_color":"#f00","emoji_avatar":"🐱"})";
        // The sender id isn't set in this reply, yet its key appears with empty text, so the
        // object keeps its four keys.
        QTest::newRow("reply: empty sender id still written")
            << dump(ReplyInfo{.msgId = "m1", .senderName = "Bo", .content = "hi"}.toJson())
            << R"({"msg_id":"m1","sender_id":"","sender_name":"Bo","content":"hi"})";
    }
    void writers() {
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QCOMPARE(written, expected);
    }

    // What a writer produces reads back into the same value.
    void writeReadRoundTrip() {
        // Some optional fields are set and others left out, so the round trip covers both cases.
        const MessageContent c{.text = "caption",
                               .medias = QList<MediaInfo>{{.url = "a", .thumbnail = "ta", .width = 1, .size = 2}},
                               .voice = VoiceInfo{.url = "v", .duration = 1500, .size = 3},
                               .contact = ContactCardInfo{.userId = "u", .nickname = "n", .bio = "b"}};
        const Json once = c.toJson();
        // Written, read and written again: a key that the reader missed or changed would make the
        // second text differ from the first.
        QCOMPARE(dump(MessageContent::fromJson(once).toJson()), dump(once));
        const ReplyInfo r{.msgId = "m", .senderId = "s", .senderName = "n", .content = "c"};
        QCOMPARE(dump(ReplyInfo::fromJson(r.toJson()).toJson()), dump(r.toJson()));
    }

    void chatMediaDerived_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString abs = kOrigin;

        // mediaUrl takes the url of the media part first and then its thumbnail, so a part with a
        // thumbnail alone still gives something to show.
        QTest::newRow("media thumbnail only: mediaUrl") << R"({"media":{"thumbnail":"/t.jpg"}})" << "mediaUrl"
                                                        << abs + "/t.jpg";
        QTest::newRow("media thumbnail only: thumbnailUrl") << R"({"media":{"thumbnail":"/t.jpg"}})"
                                                            << "thumbnailUrl" << abs + "/t.jpg";
        // With no source at all the answer is null, not the bare server address.
        QTest::newRow("nothing: mediaUrl") << R"({"text":"x"})" << "mediaUrl" << "<null>";
        QTest::newRow("nothing: thumbnailUrl") << R"({"text":"x"})" << "thumbnailUrl" << "<null>";
        QTest::newRow("media url and thumbnail: mediaUrl") << R"({"media":{"url":"/v.mp4","thumbnail":"/t.jpg"}})"
                                                           << "mediaUrl" << abs + "/v.mp4";
        // thumbnailUrl prefers the thumbnail of the media part, and only with no thumbnail
        // anywhere does it use the same address as mediaUrl, as the next row shows.
        QTest::newRow("media url and thumbnail: thumbnailUrl")
            << R"({"media":{"url":"/v.mp4","thumbnail":"/t.jpg"}})" << "thumbnailUrl" << abs + "/t.jpg";
        QTest::newRow("media url only: thumbnailUrl falls back to mediaUrl") << R"({"media":{"url":"/i.png"}})"
                                                                             << "thumbnailUrl" << abs + "/i.png";
        // An empty media part doesn't block the search: the url beside it in the content is used.
        // The duration, size and name rows below behave differently.
        QTest::newRow("empty media part: content url") << R"({"media":{},"url":"/c.png"})" << "mediaUrl"
                                                       << abs + "/c.png";
        // A null part is skipped like a missing one, and the content's own thumbnail is the last
        // thing left to use.
        QTest::newRow("media null is absent") << R"({"media":null,"thumbnail":"/c.jpg"})" << "mediaUrl"
                                              << abs + "/c.jpg";
        // Any thumbnail comes before a full url, even when the thumbnail lies in the content and
        // the url in the media part.
        QTest::newRow("content thumbnail beats media url for thumbnailUrl")
            << R"({"media":{"url":"/v.mp4"},"thumbnail":"/c.jpg"})" << "thumbnailUrl" << abs + "/c.jpg";
        // Only relative paths get the server's address in front.
        QTest::newRow("absolute url kept") << R"({"url":"https://cdn.example/x.png"})" << "mediaUrl"
                                           << "https://cdn.example/x.png";
        // The item itself is read without complaint; the error is raised when the value is asked
        // for, and derived turns it into "<error>".
        QTest::newRow("media not an object") << R"({"media":"x"})" << "mediaUrl" << "<error>";
        QTest::newRow("url a number") << R"({"url":5})" << "mediaUrl" << "<error>";

        QTest::newRow("fileUrl from file") << R"({"file":{"url":"/f.pdf"},"url":"/c"})" << "fileUrl" << abs + "/f.pdf";
        // The file part exists but has no url, so the lookup goes on to the content. Nothing found
        // in either place gives null.
        QTest::newRow("fileUrl from content") << R"({"file":{"name":"a"},"url":"/c"})" << "fileUrl" << abs + "/c";
        QTest::newRow("fileUrl none") << R"({"file":{}})" << "fileUrl" << "<null>";
        QTest::newRow("voiceUrl from voice") << R"({"voice":{"url":"/v.m4a"}})" << "voiceUrl" << abs + "/v.m4a";
        QTest::newRow("voiceUrl from content") << R"({"url":"/v2.m4a"})" << "voiceUrl" << abs + "/v2.m4a";
        // A list is a wrong type, not an absent part, so it is an error and not a reason to look
        // further.
        QTest::newRow("voiceUrl part not an object") << R"({"voice":[]})" << "voiceUrl" << "<error>";

        // The first part present decides, in the order voice, media, content, even if it has no
        // duration itself. The 5000 of the media part therefore stays hidden behind the voice
        // part.
        QTest::newRow("duration: voice without one hides media's")
            << R"({"voice":{"url":"v"},"media":{"duration":5000}})" << "duration" << "<null>";
        QTest::newRow("duration: voice") << R"({"voice":{"duration":3000},"duration":1})" << "duration" << "3000";
        QTest::newRow("duration: media") << R"({"media":{"duration":5000},"duration":1})" << "duration" << "5000";
        QTest::newRow("duration: content") << R"({"duration":1})" << "duration" << "1";
        // Durations are integers, so 1.5 is an error and isn't rounded.
        QTest::newRow("duration: fraction") << R"({"duration":1.5})" << "duration" << "<error>";

        QTest::newRow("fileSize: file") << R"({"file":{"size":10},"size":1})" << "fileSize" << "10";
        // An existing file part hides the size in the content, although it has none of its own.
        // That is stricter than fileUrl, which does move on.
        QTest::newRow("fileSize: file without size") << R"({"file":{},"size":1})" << "fileSize" << "<null>";
        QTest::newRow("fileSize: content") << R"({"size":1})" << "fileSize" << "1";
        QTest::newRow("fileSize: text") << R"({"size":"1"})" << "fileSize" << "<error>";

        // Within one object name wins over filename. The same order of keys is tried in the
        // content, but only when there is no file part.
        QTest::newRow("fileName: name") << R"({"file":{"name":"a.pdf","filename":"b.pdf"}})" << "fileName"
                                        << "a.pdf";
        QTest::newRow("fileName: filename") << R"({"file":{"filename":"b.pdf"}})" << "fileName" << "b.pdf";
        QTest::newRow("fileName: content name") << R"({"name":"c.txt"})" << "fileName" << "c.txt";
        QTest::newRow("fileName: content filename") << R"({"filename":"d.txt"})" << "fileName" << "d.txt";
        // As with the size, an empty file part ends the search, so the name beside it isn't used.
        QTest::newRow("fileName: file part hides content") << R"({"file":{},"name":"c.txt"})" << "fileName"
                                                           << "<null>";

        QTest::newRow("text") << R"({"text":"hello"})" << "text" << "hello";
        QTest::newRow("text absent") << "{}" << "text" << "<null>";
        QTest::newRow("text number") << R"({"text":1})" << "text" << "<error>";
    }
    void chatMediaDerived() {
        QFETCH(QString, content);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The row's text goes in as the value of content, so it has to be valid JSON by itself.
        const ChatMediaItem item = ChatMediaItem::fromJson(parse(QStringLiteral(R"({"content":%1})").arg(content)));
        // Maps the name in the value column to a call on the item. The lambdas hold a reference to
        // item, which lives until the end of the slot, and run only when called below.
        const QHash<QString, std::function<QString()>> values = {
            {"mediaUrl", [&] { return derived([&] { return item.mediaUrl(); }); }},
            {"thumbnailUrl", [&] { return derived([&] { return item.thumbnailUrl(); }); }},
            {"fileUrl", [&] { return derived([&] { return item.fileUrl(); }); }},
            {"voiceUrl", [&] { return derived([&] { return item.voiceUrl(); }); }},
            {"duration", [&] { return derived([&] { return item.duration(); }); }},
            {"fileSize", [&] { return derived([&] { return item.fileSize(); }); }},
            {"fileName", [&] { return derived([&] { return item.fileName(); }); }},
            {"text", [&] { return derived([&] { return item.text(); }); }},
        };
        // Guards the lookup that follows: for a missing name the constant hash would return an
        // empty function, and calling that throws.
        QVERIFY(values.contains(value));
        QCOMPARE(values[value](), expected);
    }

    void chatMediaResult() {
        FakeScheduler clock;
        // The first item is complete apart from a null avatar, which is accepted; the second is an
        // empty object and shows the defaults.
        const auto r = ChatMediaResult::fromJson(parse(
            R"({"list":[{"id":7,"sender_name":"Ann","type":3,"content":{"media":{"url":"/v.mp4"}},)"
            R"("created_at":"2024-05-01T08:00:00Z","chat_id":"c","sender_id":"u","sender_avatar":null},{}],)"
            R"("total":31,"page":2,"limit":20})"));
        // total is the server's own count and has nothing to do with the two items in the list.
        QCOMPARE(r.total, 31);
        QCOMPARE(r.list.size(), 2);
        QCOMPARE(r.list[0].id, QStringLiteral("7"));
        QCOMPARE(opt(r.list[0].senderName), QStringLiteral("Ann"));
        QCOMPARE(r.list[0].type, MessageTypeCode::video);
        QCOMPARE(r.list[0].createdAt.toIsoUtc(), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QCOMPARE(r.list[1].type, 1);
        // Missing content becomes an empty object rather than null, so the derived values can look
        // keys up in it.
        QCOMPARE(dump(r.list[1].content), QStringLiteral("{}"));
        QCOMPARE(r.list[1].createdAt, clock.now());
        QVERIFY(ChatMediaResult::fromJson(parse("{}")).list.isEmpty());
    }

    void searchResult() {
        // Three items against a total of 2: the list isn't cut to match. The items hold complete
        // data, an id alone, and content whose text has the wrong type.
        const auto r = SearchMessageResult::fromJson(parse(
            R"({"list":[{"id":3,"sender_id":"u","sender_name":"Ann","sender_avatar":"/uploads/a.png",)"
            R"("content":{"text":"found it"},"chat_id":"c","type":1},{"id":"4"},{"content":{"text":5}}],"total":2})"));
        QCOMPARE(r.list.size(), 3);
        QCOMPARE(r.list[0].id, QStringLiteral("3"));
        // The same kind of path becomes absolute in a full message, so code that shows search
        // results can't expect a ready URL here.
        QCOMPARE(opt(r.list[0].senderAvatar), QStringLiteral("/uploads/a.png")); // not made absolute
        QCOMPARE(r.list[0].text(), QStringLiteral("found it"));
        QCOMPARE(r.list[1].text(), QString()); // no content
        // The wrong type passed the read of the list and is raised only now. Callers of text()
        // have to be ready for it.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, r.list[2].text());
        QVERIFY(SearchMessageResult::fromJson(parse("{}")).list.isEmpty());
    }

    void typeCodes() {
        // The known codes have gaps, so a plain range check wouldn't do. The unknown ones in the
        // next line sit right beside the known codes: 0 and 8, 9 and 14, 19 and 21, 98 and 100.
        for (qint64 code : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 20, 99}) QVERIFY(MessageTypeCode::isKnown(code));
        for (qint64 code : {0, 8, 9, 14, 19, 21, 98, 100}) QVERIFY(!MessageTypeCode::isKnown(code));
    }
};

LIRUNE_TEST_MAIN(MessageModelsTest)
#include "message_models_test.moc"
