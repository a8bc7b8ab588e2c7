/*
 * Checks the rules of the contact pages: pinyin and section letters, grouping and filtering,
 * last-seen and status texts, the user search keyword, parsing of search hits, and which part of
 * the search page shows. Pinyin feeds the section letters, and those decide the groups, so a
 * change in the first can move contacts in the last. Times are passed in as values, and lists and
 * structures are flattened to short strings so that one comparison covers content and order
 * together.
 */
#include "core/json/json.h"
#include "core/utils/pinyin.h"
#include "features/contacts/models/search_result.h"
#include "features/contacts/pages/new_contact_page.h"
#include "features/contacts/utils/contact_grouping.h"
#include "features/contacts/widgets/contact_rows.h"
#include "features/contacts/widgets/search_result_rows.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Fields not given keep their defaults; the status test relies on this for a contact that is
// offline and has no last-seen time.
ContactItem contactNamed(const QString &id, const QString &name, std::optional<QString> username = std::nullopt,
                         std::optional<QString> bio = std::nullopt) {
    ContactItem c;
    c.id = id;
    c.uuid = QStringLiteral("u") + id;
    c.name = name;
    c.username = std::move(username);
    c.bio = std::move(bio);
    return c;
}

// Writes sections as "letter:ids" separated by spaces, so "B:3,4 Z:2" checks the order of the
// sections and of the contacts inside them at once.
QString sectionsText(const QList<ContactSection> &sections) {
    QStringList out;
    for (const ContactSection &s : sections) {
        QStringList ids;
        for (const ContactItem &c : s.contacts) ids << c.id;
        out << s.letter + u':' + ids.join(u',');
    }
    return out.join(u' ');
}

} // namespace

class ContactsRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pinyinOfNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two han") << QStringLiteral("张三") << QStringLiteral("zhangsan") << QStringLiteral("zs");
        // 重 can also be read "zhong"; the city name needs the other reading, in the initials as
        // well.
        QTest::newRow("city") << QStringLiteral("重庆") << QStringLiteral("chongqing") << QStringLiteral("cq");
        // Latin text passes through whole with its case kept, even in the initials: "Bob" does not
        // shrink to "B".
        QTest::newRow("latin stays") << QStringLiteral("Bob") << QStringLiteral("Bob") << QStringLiteral("Bob");
        QTest::newRow("mixed") << QStringLiteral("李A") << QStringLiteral("liA") << QStringLiteral("lA");
    }
    void pinyinOfNames() {
        QFETCH(QString, name);
        QFETCH(QString, full);
        QFETCH(QString, initials);
        QCOMPARE(pinyin::full(name), full);
        QCOMPARE(pinyin::initials(name), initials);
    }

    void sectionLetters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("upper latin") << QStringLiteral("Bob") << QStringLiteral("B");
        QTest::newRow("lower latin") << QStringLiteral("bella") << QStringLiteral("B");
        QTest::newRow("han") << QStringLiteral("张三") << QStringLiteral("Z");
        // Only the first character decides; the Han character after the digit is not considered.
        QTest::newRow("digit") << QStringLiteral("8哥") << QStringLiteral("#");
        QTest::newRow("empty") << QString() << QStringLiteral("#");
        QTest::newRow("emoji") << QStringLiteral("😀x") << QStringLiteral("#");
        // Only plain A to Z make a letter section. An accented capital is not reduced to its base
        // letter and goes to "#".
        QTest::newRow("accented latin") << QStringLiteral("Émile") << QStringLiteral("#");
        QTest::newRow("han outside the range") << QStringLiteral("㐀") << QStringLiteral("#");
    }
    void sectionLetters() {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(contactSectionLetter(name), letter);
    }

    void groupingOrdersSectionsAndKeepsServerOrder() {
        // Server order: not alphabetical inside a section.
        const QList<ContactItem> list{contactNamed("1", "8号"), contactNamed("2", "张三"), contactNamed("3", "Bob"),
                                      contactNamed("4", "bella"), contactNamed("5", "Zoe"), contactNamed("6", "Ann")};
        // Zoe and 张三 share Z because Han names are filed by pinyin, and 2 stays before 5 as in the
        // input. "#" comes last although its contact was first in the list.
        QCOMPARE(sectionsText(groupContactsByFirstLetter(list)), QStringLiteral("A:6 B:3,4 Z:2,5 #:1"));
        // No contacts means no sections at all, not a set of empty letters.
        QVERIFY(groupContactsByFirstLetter({}).isEmpty());
    }

    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("ids");
        QTest::newRow("empty keeps all") << QString() << QStringLiteral("1,2,3");
        // Matching ignores case and accepts a part of the text; an empty query is the one case
        // that keeps the whole list.
        QTest::newRow("name any case") << QStringLiteral("BOB") << QStringLiteral("1");
        QTest::newRow("user name") << QStringLiteral("bobby") << QStringLiteral("1");
        QTest::newRow("bio only") << QStringLiteral("coffee") << QStringLiteral("3");
        // Pinyin is used for the sections but not for this filter, so "zhang" does not find 张三.
        QTest::newRow("no pinyin") << QStringLiteral("zhang") << QString();
        QTest::newRow("han") << QStringLiteral("张") << QStringLiteral("2");
        // The query is not trimmed: a single blank finds only contact 3, through the space in its
        // bio.
        QTest::newRow("blank is searched as typed") << QStringLiteral(" ") << QStringLiteral("3");
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(QString, ids);
        const QList<ContactItem> list{contactNamed("1", "Bob", QStringLiteral("bobby")), contactNamed("2", "张三"),
                                      contactNamed("3", "Carol", std::nullopt, QStringLiteral("Loves coffee"))};
        QStringList got;
        for (const ContactItem &c : filterContacts(list, query)) got << c.id;
        QCOMPARE(got.join(u','), ids);
    }

    void lastSeen_data() {
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("text");
        // A last-seen time after now, as with clocks that disagree, reads as "just now" and not as
        // a negative span.
        QTest::newRow("future") << qint64(-120) << QStringLiteral("刚刚");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("刚刚");
        QTest::newRow("1 min") << qint64(60) << QStringLiteral("1分钟前");
        // Units are rounded down: 3599 s is 59 full minutes, and the hour text starts at exactly
        // 3600 s.
        QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("59分钟前");
        QTest::newRow("60 min") << qint64(3600) << QStringLiteral("1小时前");
        QTest::newRow("23 h 59 min") << qint64(86399) << QStringLiteral("23小时前");
        QTest::newRow("1 day") << qint64(86400) << QStringLiteral("1天前");
        QTest::newRow("6 days 23 h") << qint64(7 * 86400 - 3600) << QStringLiteral("6天前");
        // Day counts stop at seven full days. One hour less, in the row above, is still 6 days.
        QTest::newRow("7 days") << qint64(7 * 86400) << QStringLiteral("很久以前");
    }
    void lastSeen() {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        const Timestamp now = Timestamp::fromMillis(1'800'000'000'000);
        // A negative agoSeconds is subtracted too, which places the last-seen time after now.
        QCOMPARE(formatLastSeen(now, Timestamp::fromMillis(now.millis() - agoSeconds * 1000)), text);
    }

    void statusLine() {
        const Timestamp now = Timestamp::fromMillis(1'800'000'000'000);
        ContactItem c = contactNamed("1", "Bob", std::nullopt, QStringLiteral("hi there"));
        // Starts as true so that the check below proves the call writes false, rather than leaving
        // the variable alone.
        bool online = true;
        QCOMPARE(ContactRows::statusText(c, now, &online), QStringLiteral("hi there"));
        QVERIFY(!online);
        c.lastSeen = Timestamp::fromMillis(now.millis() - 3600 * 1000);
        // A last-seen time takes precedence over the bio, which is still set. The flag pointer is
        // left out here, as it is optional.
        QCOMPARE(ContactRows::statusText(c, now), QStringLiteral("最近在线 1小时前"));
        c.isOnline = true;
        // Being online beats both the last-seen time and the bio.
        QCOMPARE(ContactRows::statusText(c, now, &online), QStringLiteral("在线"));
        QVERIFY(online);
    }

    void searchKeyword_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("plain") << QStringLiteral("bob") << QStringLiteral("bob");
        QTest::newRow("at sign") << QStringLiteral("@bob") << QStringLiteral("bob");
        // Blanks are removed before the "@"; in the other order the leading blanks would hide it
        // and it would stay in the keyword.
        QTest::newRow("trimmed first") << QStringLiteral("  @bob ") << QStringLiteral("bob");
        // Only one "@" is removed, so a second one is part of what is searched.
        QTest::newRow("one at only") << QStringLiteral("@@bob") << QStringLiteral("@bob");
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
        // The "@" alone leaves nothing, the same empty keyword as blank input.
        QTest::newRow("at alone") << QStringLiteral(" @ ") << QString();
    }
    void searchKeyword() {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QCOMPARE(userSearchKeyword(text), keyword);
    }

    void searchResultJson_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("summary"); // id|name|type|members|member line
        // A hit without a type is a user, and its member line stays empty.
        QTest::newRow("user") << "{\"list\":[{\"id\":\"7\",\"nickname\":\"Bob\",\"username\":\"bob\"}]}" << true
                              << "7|Bob|user|0|";
        QTest::newRow("name before nickname") << "{\"list\":[{\"id\":\"7\",\"name\":\"N\",\"nickname\":\"K\"}]}" << true
                                              << "7|N|user|0|";
        QTest::newRow("no name") << "{\"list\":[{\"id\":\"7\"}]}" << true << "7||user|0|";
        // A group with zero members gets no member line, so the summary ends after the count.
        QTest::newRow("group without members") << "{\"list\":[{\"id\":\"g\",\"name\":\"G\",\"type\":\"group\",\"member_count\":0}]}"
                                               << true << "g|G|group|0|";
        QTest::newRow("group") << "{\"list\":[{\"id\":\"g\",\"name\":\"G\",\"type\":\"group\",\"member_count\":3,\"is_member\":true}]}"
                               << true << "g|G|group|3|3 位成员";
        QTest::newRow("channel") << "{\"list\":[{\"id\":\"c\",\"name\":\"C\",\"type\":\"channel\",\"member_count\":12}]}" << true
                                 << "c|C|channel|12|12 订阅者";
        // The unknown type is kept as it came; only the wording of the member line treats it as a
        // channel.
        QTest::newRow("other type is a channel") << "{\"list\":[{\"id\":\"c\",\"type\":\"bot\",\"member_count\":2}]}" << true
                                                 << "c||bot|2|2 订阅者";
        // A null name lets the nickname step in, and a null type gives the default, just as if the
        // keys were missing.
        QTest::newRow("nulls are absent") << "{\"list\":[{\"id\":\"7\",\"name\":null,\"nickname\":\"K\",\"type\":null}]}" << true
                                          << "7|K|user|0|";
        // A missing list is a valid answer with no hits, while a list of another kind is an error,
        // as the last row shows.
        QTest::newRow("missing list") << "{}" << true << "";
        QTest::newRow("number id") << "{\"list\":[{\"id\":7}]}" << false << "";
        // Numbers sent as text are refused and not converted, and the whole answer fails rather
        // than the one field.
        QTest::newRow("text member count") << "{\"list\":[{\"id\":\"7\",\"member_count\":\"3\"}]}" << false << "";
        QTest::newRow("text is_member") << "{\"list\":[{\"id\":\"7\",\"is_member\":\"yes\"}]}" << false << "";
        QTest::newRow("element not an object") << "{\"list\":[\"7\"]}" << false << "";
        QTest::newRow("list not an array") << "{\"list\":{}}" << false << "";
    }
    void searchResultJson() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(QString, summary);
        // Parsed outside the try, so only an exception from listFromJson or the lines after it can
        // count as the expected failure.
        const Json data = Json::parse(json.toStdString());
        try {
            const QList<SearchResult> hits = SearchResult::listFromJson(data);
            // Reached when no exception came; it fails the rows that expected one.
            QVERIFY(ok);
            QStringList got;
            for (const SearchResult &r : hits)
                got << QStringList{r.id, r.name, r.type, QString::number(r.memberCount), SearchResultRows::memberLine(r)}
                           .join(u'|');
            QCOMPARE(got.join(u';'), summary);
        } catch (const std::exception &) {
            // Fails the rows that should have parsed. For the others the exception is the expected
            // result, and no summary is compared.
            QVERIFY2(!ok, "a hit of the wrong JSON shape must fail the answer");
        }
    }

    void userSearchBody_data() {
        QTest::addColumn<bool>("fieldEmpty");
        QTest::addColumn<bool>("resultsEmpty");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << true << true << false << false << "intro";
        // Text is present but no search has begun: the results part is chosen although it is still
        // empty, and the intro is gone.
        QTest::newRow("first keystroke") << false << true << false << false << "results";
        QTest::newRow("searching") << false << true << true << false << "spinner";
        QTest::newRow("error hides results") << false << false << false << true << "error";
        // A running search hides an earlier error, so the spinner takes precedence over it.
        QTest::newRow("error while searching") << false << false << true << true << "spinner";
        // With the field cleared, old hits are not shown, and the intro stays away too because it
        // needs both the field and the results to be empty.
        QTest::newRow("cleared with old hits") << true << false << false << false << "";
    }
    void userSearchBody() {
        QFETCH(bool, fieldEmpty);
        QFETCH(bool, resultsEmpty);
        QFETCH(bool, searching);
        QFETCH(bool, error);
        QFETCH(QString, shown);
        const auto b = NewContactPage::bodyFor(fieldEmpty, resultsEmpty, searching, error);
        QStringList parts;
        if (b.intro) parts << QStringLiteral("intro");
        if (b.spinner) parts << QStringLiteral("spinner");
        if (b.error) parts << QStringLiteral("error");
        if (b.results) parts << QStringLiteral("results");
        // The names are joined with "+", so two parts shown together would read like
        // "spinner+error" and fail; an empty string means that no part shows.
        QCOMPARE(parts.join(u'+'), shown);
    }
};

LIRUNE_TEST_MAIN(ContactsRulesTest)
#include "contacts_rules_test.moc"
