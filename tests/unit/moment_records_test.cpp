/*
 * Checks how moments, comments and topics are read from server JSON, written back, compared and
 * shown with a relative time. Table rows hold a JSON text and an expected outcome, which the
 * matching test slot reads through fromJson and then compares as a flag or as text. Further tests
 * cover the hash over a list of moments and the copying of the list state. The setup slot fixes
 * the time zone and the API host once, and the expected dates and absolute URLs depend on both.
 * Tests that depend on the current time put a FakeScheduler in place first.
 */
#include "core/services/api/api_config.h"
#include "fake_scheduler.h"
#include "features/moments/providers/moment.h"
#include "features/moments/providers/moment_state.h"
#include "json_read_check.h"
#include "test_main.h"

#include <ctime>
#include <functional>

using namespace lirune;

namespace {

// Host and port without a scheme, as handed to ApiConfig; the expected URLs below carry https in
// front of it, so the two constants must be changed together.
const QString kRecordsHost = QStringLiteral("api.test:8443");
const QString kRecordsOrigin = QStringLiteral("https://api.test:8443");

Json parseRecord(const QString &text) { return test::parseTestJson(text); }

// Looks the reader up by model name and reports whether it took the text. A name outside the table
// gives an empty std::function, so the model column must use one of the three keys exactly.
bool momentReads(const QString &model, const QString &text) {
    static const QHash<QString, std::function<void(const Json &)>> readers = {
        {"Moment", [](const Json &j) { Moment::fromJson(j); }},
        {"Comment", [](const Json &j) { Comment::fromJson(j); }},
        {"Topic", [](const Json &j) { Topic::fromJson(j); }},
    };
    return test::readsCleanly(readers.value(model), text);
}

QString optText(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }

// Durations are in microseconds, the unit added to a Timestamp below. They need 64 bits: an hour
// is already 3,600,000,000, more than a 32-bit int holds.
constexpr qint64 kSecond = 1000 * 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

} // namespace

// Qt Test runs the private slots as tests and feeds each one that has a partner named with _data
// once per row of that partner's table.
class MomentRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. tzset makes the C library pick up the changed TZ, so zone-less
    // times and local dates come out at UTC+8 whatever the machine's own setting is.
    void initTestCase() {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        ApiConfig::configure(kRecordsHost, QString());
    }

    // What each reader takes: a wrong kind spoils the whole object, null is
    // absent, and the two enumerations never fail on an unknown value.
    void readerAcceptance_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");

        QTest::newRow("moment: numeric ids") << "Moment" << R"({"id": 7, "user_id": 10001})" << true;
        QTest::newRow("moment: nulls are absent")
            << "Moment" << R"({"id": null, "user_name": null, "media_urls": null, "visibility": null, "is_liked": null})"
            << true;
        // Text is a wrong kind for visibility and fails the read, whereas content_type two rows
        // down accepts text and falls back to its default.
        QTest::newRow("moment: visibility as text") << "Moment" << R"({"visibility": "2"})" << false;
        QTest::newRow("moment: visibility 5") << "Moment" << R"({"visibility": 5})" << true;
        QTest::newRow("moment: content_type as text") << "Moment" << R"({"content_type": "2"})" << true;
        QTest::newRow("moment: user_name a number") << "Moment" << R"({"user_name": 5})" << false;
        QTest::newRow("moment: media not a list") << "Moment" << R"({"media_urls": "/uploads/a.jpg"})" << false;
        // One bad element spoils the list and with it the moment; it is not skipped.
        QTest::newRow("moment: media element a number") << "Moment" << R"({"media_urls": ["/a.jpg", 3]})" << false;
        // Null counts as absent for a field, but not for an element inside a list.
        QTest::newRow("moment: topics element null") << "Moment" << R"({"topics": [null]})" << false;
        QTest::newRow("moment: selected not a list") << "Moment" << R"({"selected_contacts": {}})" << false;
        // A fraction is refused rather than cut down to 1.
        QTest::newRow("moment: like_count fraction") << "Moment" << R"({"like_count": 1.5})" << false;
        QTest::newRow("moment: like_count text") << "Moment" << R"({"like_count": "3"})" << false;
        QTest::newRow("moment: is_liked as 1") << "Moment" << R"({"is_liked": 1})" << false;
        // A time that cannot be parsed fails the read; the fallback to the current time is for an
        // absent one.
        QTest::newRow("moment: created_at not ISO") << "Moment" << R"({"created_at": "yesterday"})" << false;
        QTest::newRow("moment: created_at a number") << "Moment" << R"({"created_at": 1767225600})" << false;
        QTest::newRow("moment: not an object") << "Moment" << R"([1, 2])" << false;

        QTest::newRow("comment: the unkept keys of their kinds")
            << "Comment"
            << R"({"id": 1, "moment_id": 9, "parent_id": null, "reply_to_id": 4, "reply_to_name": "Bob",
                   "is_liked": false, "replies": [{"id": 2, "content": "hi"}]})"
            << true;
        // The kind is checked even for keys the record does not keep, so a wrong reply_to_name
        // still fails the comment.
        QTest::newRow("comment: reply_to_name a number") << "Comment" << R"({"reply_to_name": 3})" << false;
        QTest::newRow("comment: is_liked text") << "Comment" << R"({"is_liked": "no"})" << false;
        QTest::newRow("comment: replies not a list") << "Comment" << R"({"replies": {}})" << false;
        QTest::newRow("comment: reply not an object") << "Comment" << R"({"replies": ["hi"]})" << false;
        // Replies go through the same checks as their parent, so a text like_count one level down
        // fails the outer comment.
        QTest::newRow("comment: bad nested reply") << "Comment" << R"({"replies": [{"like_count": "1"}]})" << false;
        QTest::newRow("comment: content a list") << "Comment" << R"({"content": ["x"]})" << false;

        QTest::newRow("topic: all kinds") << "Topic" << R"({"id": 3, "name": "旅行", "post_count": 12, "is_hot": true})"
                                          << true;
        QTest::newRow("topic: post_count text") << "Topic" << R"({"post_count": "12"})" << false;
        QTest::newRow("topic: is_hot text") << "Topic" << R"({"is_hot": "true"})" << false;
    }
    void readerAcceptance() {
        QFETCH(QString, model);
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(momentReads(model, json), ok);
    }

    // {"id": 7}: every other field takes its default; the time is the moment of reading.
    void momentDefaults() {
        // Has to exist before the read: the missing created_at is filled from its clock and
        // compared exactly with sched.now() below.
        FakeScheduler sched;
        const Moment m = Moment::fromJson(parseRecord(R"({"id": 7})"));
        QCOMPARE(m.id, QStringLiteral("7"));
        QVERIFY(m.userId.isEmpty() && m.userName.isEmpty() && m.content.isEmpty());
        QCOMPARE(m.contentType, MomentContentType::text);
        QVERIFY(m.media().isEmpty() && m.topicNames().isEmpty());
        QCOMPARE(m.visibility, MomentVisibility::public_);
        // These must be absent, not merely empty; an empty contact list would count as present
        // here.
        QVERIFY(!m.selectedContacts && !m.userAvatar && !m.videoThumbnail);
        QCOMPARE(m.createdAt, sched.now());
        QCOMPARE(m.likeCount + m.commentCount + m.shareCount, 0);
        QVERIFY(!m.isLiked);
    }

    // One field read from one wire value.
    void momentField_data() {
        // The field column selects the branch in momentField, and lists are joined with "|" so
        // that one text column can hold them.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty avatar stays empty") << R"({"user_avatar": ""})" << "userAvatar" << "";
        QTest::newRow("server avatar path") << R"({"user_avatar": "/uploads/a.png"})" << "userAvatar"
                                            << kRecordsOrigin + "/uploads/a.png";
        QTest::newRow("avatar on localhost moves to the API host")
            << R"({"user_avatar": "http:\/\/localhost:9000/uploads/a.png?s=1"})" << "userAvatar"
            << kRecordsOrigin + "/uploads/a.png?s=1";
        // The "\/" is JSON's escape for a plain slash. A URL on a foreign host is left alone; just
        // the bare path gains the origin.
        QTest::newRow("media paths made absolute")
            << R"({"media_urls": ["/uploads/1.jpg", "https:\/\/cdn.example/2.jpg"]})" << "mediaUrls"
            << kRecordsOrigin + "/uploads/1.jpg|https://cdn.example/2.jpg";
        QTest::newRow("topics kept as sent") << R"({"topics": ["旅行", "#美食"]})" << "topics" << "旅行|#美食";
        QTest::newRow("thumbnail path") << R"({"video_thumbnail": "/uploads/t.jpg"})" << "videoThumbnail"
                                        << kRecordsOrigin + "/uploads/t.jpg";
        QTest::newRow("content_type 2") << R"({"content_type": 2})" << "contentType" << "2";
        QTest::newRow("content_type 3") << R"({"content_type": 3})" << "contentType" << "3";
        // Accepted by the reader, yet the text is not converted: "2" gives type 1, not 2.
        QTest::newRow("content_type 2 as text") << R"({"content_type": "2"})" << "contentType" << "1";
        QTest::newRow("content_type 7") << R"({"content_type": 7})" << "contentType" << "1";
        QTest::newRow("visibility 2") << R"({"visibility": 2})" << "visibility" << "2";
        QTest::newRow("visibility 4") << R"({"visibility": 4})" << "visibility" << "4";
        // Numbers outside the known values, here 5 and 0, fall back to 1, which is public.
        QTest::newRow("visibility 5") << R"({"visibility": 5})" << "visibility" << "1";
        QTest::newRow("visibility 0") << R"({"visibility": 0})" << "visibility" << "1";
        QTest::newRow("selected contacts") << R"({"selected_contacts": ["u1", "u2"]})" << "selectedContacts"
                                           << "u1|u2";
        QTest::newRow("selected contacts null") << R"({"selected_contacts": null})" << "selectedContacts" << "<none>";
        // 08:30 in Shanghai is eight hours ahead of UTC, hence 00:30Z. The next row carries its
        // own Z and is not shifted.
        QTest::newRow("zone-less time is local")
            << R"({"created_at": "2026-03-07T08:30:00"})" << "createdAt" << "2026-03-07T00:30:00.000Z";
        QTest::newRow("UTC time") << R"({"created_at": "2026-03-07T08:30:00Z"})" << "createdAt"
                                  << "2026-03-07T08:30:00.000Z";
    }
    void momentField() {
        QFETCH(QString, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const Moment m = Moment::fromJson(parseRecord(json));
        // Stays empty if no branch matches, so a misspelt field name fails its row unless that row
        // expects an empty text.
        QString got;
        if (field == "userAvatar") got = optText(m.userAvatar);
        else if (field == "mediaUrls") got = m.media().join('|');
        else if (field == "topics") got = m.topicNames().join('|');
        else if (field == "videoThumbnail") got = optText(m.videoThumbnail);
        else if (field == "contentType") got = QString::number(wireValue(m.contentType));
        else if (field == "visibility") got = QString::number(wireValue(m.visibility));
        else if (field == "selectedContacts") got = m.selectedContacts ? m.selectedContacts->join('|') : "<none>";
        else if (field == "createdAt") got = m.createdAt.toIsoUtc();
        QCOMPARE(got, expected);
    }

    // Wire → Moment → the publish fields: what a round trip keeps, and the
    // nulls of what it lacks.
    void toJsonRoundTrip_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("written");

        // The id is read but not written, because toJson yields just the fields needed for
        // publishing.
        QTest::newRow("text moment")
            << R"({"id": 1, "content": "早安", "content_type": 1})"
            << R"({"content":"早安","content_type":1,"media_urls":[],"video_thumbnail":null,"topics":[],"visibility":1,"selected_contacts":null})";
        // "As read" means after the fallback: the text "3" and the number 9 both come out as 1,
        // not as they were sent.
        QTest::newRow("unknown type and visibility written as read")
            << R"({"content_type": "3", "visibility": 9})"
            << R"({"content":"","content_type":1,"media_urls":[],"video_thumbnail":null,"topics":[],"visibility":1,"selected_contacts":null})";
        QTest::newRow("images with topics, contacts only")
            << R"({"content": "周末", "content_type": 2, "media_urls": ["https:\/\/cdn.example/1.jpg", "/uploads/2.jpg"],
                   "topics": ["旅行"], "visibility": 2})"
            << R"({"content":"周末","content_type":2,"media_urls":["https:\/\/cdn.example/1.jpg","https:\/\/api.test:8443/uploads/2.jpg"],"video_thumbnail":null,"topics":["旅行"],"visibility":2,"selected_contacts":null})";
        QTest::newRow("video for selected users")
            << R"({"content_type": 3, "media_urls": ["/uploads/v.mp4"], "video_thumbnail": "/uploads/v.jpg",
                   "visibility": 3, "selected_contacts": ["u1"]})"
            << R"({"content":"","content_type":3,"media_urls":["https:\/\/api.test:8443/uploads/v.mp4"],"video_thumbnail":"https:\/\/api.test:8443/uploads/v.jpg","topics":[],"visibility":3,"selected_contacts":["u1"]})";
        // An empty contact list is written as [], distinct from the null of an absent one.
        QTest::newRow("private")
            << R"({"visibility": 4, "selected_contacts": []})"
            << R"({"content":"","content_type":1,"media_urls":[],"video_thumbnail":null,"topics":[],"visibility":4,"selected_contacts":[]})";
    }
    void toJsonRoundTrip() {
        QFETCH(QString, wire);
        QFETCH(QString, written);
        const Moment m = Moment::fromJson(parseRecord(wire));
        // Parsing and rewriting the expected text puts both sides through the same writer, so
        // differences in escaping cannot fail the comparison, while a null in place of a missing
        // key still does.
        const QString expected = toJsonText(parseRecord(written)); // the data writes "/" as "\/" in URLs
        QCOMPARE(toJsonText(m.toJson()), expected);
        // Absolute URLs survive a second pass through the reader unchanged.
        const Moment again = Moment::fromJson(m.toJson());
        // Also shows that written nulls are read as absent and written as null again.
        QCOMPARE(toJsonText(again.toJson()), expected);
    }

    // Lists compare by identity: a copy without a change is equal, a second
    // read of the same JSON is not; every counter change is a change.
    void equalityAndCopies() {
        FakeScheduler sched;
        const Json wire = parseRecord(R"({"id": 5, "user_id": 1, "content": "x", "like_count": 3,
                                    "created_at": "2026-01-01T00:00:00Z"})");
        const Moment a = Moment::fromJson(wire);
        const Moment b = Moment::fromJson(wire);
        // The two reads hold equal values but separate list objects, and that alone makes them
        // unequal.
        QVERIFY(!(a == b));
        QCOMPARE(a.hash(), b.hash()); // the hash leaves the lists out

        // Sets the value the record already has. The copy shares the list objects of the original,
        // which is why it can still be equal.
        const Moment same = a.copyWith({.likeCount = 3});
        QVERIFY(same == a);
        QCOMPARE(same.hash(), a.hash());
        // Compares the stored fields, not the contents returned by media() and topicNames(),
        // because sharing is what matters here.
        QVERIFY(same.mediaUrls == a.mediaUrls && same.topics == a.topics);

        QVERIFY(!(a.copyWith({.likeCount = 4}) == a));
        QVERIFY(!(a.copyWith({.isLiked = true}) == a));
        QVERIFY(!(a.copyWith({.commentCount = 1}) == a));
        QVERIFY(!(a.copyWith({.visibility = MomentVisibility::private_}) == a));
        // Visibility takes part in the hash, unlike the lists.
        QVERIFY(a.copyWith({.visibility = MomentVisibility::private_}).hash() != a.hash());
    }

    void timeAgo_data() {
        QTest::addColumn<qint64>("elapsedUs");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("comment");

        // Created on 7 March, 12:00 local time; "now" = creation + elapsed.
        QTest::newRow("future") << -5 * kMinute << "刚刚" << "刚刚";
        QTest::newRow("59 s") << 59 * kSecond << "刚刚" << "刚刚";
        QTest::newRow("60 s") << 60 * kSecond << "1分钟前" << "1分钟前";
        // Units are cut off, not rounded: 59 min 59 s is still 59 minutes.
        QTest::newRow("59 min") << 59 * kMinute + 59 * kSecond << "59分钟前" << "59分钟前";
        QTest::newRow("23 h 59") << 23 * kHour + 59 * kMinute << "23小时前" << "23小时前";
        QTest::newRow("24 h") << 24 * kHour << "1天前" << "1天前";
        QTest::newRow("6 d") << 6 * kDay + 23 * kHour << "6天前" << "6天前";
        // From here the two differ: a moment counts whole weeks, while a comment already switches
        // to the date.
        QTest::newRow("7 d") << 7 * kDay << "1周前" << "3月7日";
        QTest::newRow("13 d") << 13 * kDay << "1周前" << "3月7日";
        // 29 days divided by 7 gives 4 whole weeks; one day later the moment shows its date too.
        QTest::newRow("29 d") << 29 * kDay << "4周前" << "3月7日";
        QTest::newRow("30 d") << 30 * kDay << "3月7日" << "3月7日";
        // The date carries no year, even when "now" lies in the following one.
        QTest::newRow("400 d") << 400 * kDay << "3月7日" << "3月7日";
    }
    void timeAgo() {
        QFETCH(qint64, elapsedUs);
        QFETCH(QString, moment);
        QFETCH(QString, comment);
        // The text has no zone, so it is taken as Shanghai time, which keeps the expected date at
        // 7 March.
        const Timestamp created = *Timestamp::parseIso8601(u"2026-03-07T12:00:00");
        // Sets the clock that timeAgo measures against, so it must be in place before either call.
        FakeScheduler sched(created + elapsedUs);
        Moment m;
        m.createdAt = created;
        Comment c;
        c.createdAt = created;
        QCOMPARE(m.timeAgo(), moment);
        QCOMPARE(c.timeAgo(), comment);
    }

    // The month and day are those of the local date (10 March 00:30 in
    // Shanghai is still 9 March in UTC).
    void timeAgoUsesTheLocalDate() {
        const Timestamp created = *Timestamp::parseIso8601(u"2026-03-09T16:30:00Z");
        // 40 days is past the 30-day limit, which forces the date form this test needs.
        FakeScheduler sched(created + 40 * kDay);
        Moment m;
        m.createdAt = created;
        QCOMPARE(m.timeAgo(), QStringLiteral("3月10日"));
    }

    // The structure hash follows ids and their order, nothing else.
    void structureHash() {
        // Likes vary between calls so that the tests can show they leave the hash unchanged.
        auto moment = [](const char *id, qint64 likes) {
            Moment m;
            m.id = QString::fromLatin1(id);
            m.likeCount = likes;
            return m;
        };
        const QList<Moment> ab = {moment("a", 1), moment("b", 2)};
        QCOMPARE(momentsStructureHash(ab), momentsStructureHash({moment("a", 9), moment("b", 0)}));
        QVERIFY(momentsStructureHash(ab) != momentsStructureHash({moment("b", 2), moment("a", 1)}));
        QVERIFY(momentsStructureHash(ab) != momentsStructureHash({moment("a", 1)}));
        // Guards the borders between ids: simply joining them would turn both lists into "ab".
        QVERIFY(momentsStructureHash({moment("ab", 0)}) != momentsStructureHash({moment("a", 0), moment("b", 0)}));
        // An empty list must differ from a list with one empty id, so the entries themselves have
        // to count, not just their characters.
        QVERIFY(momentsStructureHash({}) != momentsStructureHash({moment("", 0)}));
    }

    // Any change of the state clears its error; the rest is kept unless given.
    void stateCopyClearsError() {
        // An error passed to copyWith is kept; it is cleared when the call does not name one, as
        // in the next copy.
        const MomentState failed = MomentState::initial().copyWith({.error = QStringLiteral("网络错误"), .unreadCount = 2});
        const MomentState next = failed.copyWith({.isLoading = true});
        QVERIFY(!next.error);
        QCOMPARE(next.unreadCount, 2);
        // hasMore and isInitialized still hold their values from initial(), carried through both
        // copies.
        QVERIFY(next.isLoading && next.hasMore && !next.isInitialized);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
LIRUNE_TEST_MAIN(MomentRecordsTest)
#include "moment_records_test.moc"
