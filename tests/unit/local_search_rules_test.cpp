/*
 * Pins down the matching rules of LocalSearch and the text rules of AnnouncementTexts with fixed
 * inputs and written-out results. Many rules are a pair of methods: Qt Test calls the one ending
 * in _data to fill a table, then runs the method of the same name once per row, which fetches the
 * columns by name. Tests that depend on the present pass it in as 15 June 2026, 18:00 local time,
 * so their labels do not change with the clock.
 */
#include "features/announcements/utils/announcement_texts.h"
#include "features/search/utils/local_search.h"
#include "test_main.h"

#include <QDateTime>

using namespace lirune;

namespace {

// A QDateTime built without a zone is local time. The milliseconds therefore differ between
// machines, but a label formatted back in local time shows the hour and day given here.
Timestamp localTime(int y, int mo, int d, int h, int mi) {
    return Timestamp::fromMillis(QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch());
}

ChatItem chatNamed(const QString &id, const QString &name) {
    ChatItem c;
    c.id = id;
    c.name = name;
    return c;
}

} // namespace

class LocalSearchRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chatMatching_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");
        // The name cases need only a part of the name. "ZhangS" reaches into the second syllable
        // of "zhangsan" and ignores case, "ZS" takes the first letter of each syllable, and "li"
        // occurs in neither form.
        QTest::newRow("name part") << QStringLiteral("Weekend Hiking") << QStringLiteral("hik") << true;
        QTest::newRow("full pinyin") << QStringLiteral("张三") << QStringLiteral("zhangsan") << true;
        QTest::newRow("pinyin any case") << QStringLiteral("张三") << QStringLiteral("ZhangS") << true;
        QTest::newRow("initials") << QStringLiteral("张三") << QStringLiteral("ZS") << true;
        QTest::newRow("han") << QStringLiteral("张三") << QStringLiteral("三") << true;
        QTest::newRow("no match") << QStringLiteral("张三") << QStringLiteral("li") << false;
        // A blank query is an ordinary character. It matches "Team A" because of the space inside,
        // and must miss "Team"; trimming it to an empty query first would lose that difference.
        QTest::newRow("blank as typed") << QStringLiteral("Team A") << QStringLiteral(" ") << true;
        QTest::newRow("blank not trimmed") << QStringLiteral("Team") << QStringLiteral(" ") << false;
    }
    void chatMatching() {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(LocalSearch::chatMatches(chatNamed("1", name), query), match);
    }

    void contactMatchesUserNameAndBio() {
        ContactItem c;
        c.id = QStringLiteral("7");
        c.name = QStringLiteral("李四");
        c.username = QStringLiteral("lisi_88");
        c.bio = QStringLiteral("Coffee first");
        // "SI_8" lies inside "lisi_88" from index 2, so the user name also matches by part and
        // without regard to case.
        QVERIFY(LocalSearch::contactMatches(c, QStringLiteral("SI_8")));
        QVERIFY(LocalSearch::contactMatches(c, QStringLiteral("coffee")));
        // "ls" occurs in neither the user name nor the bio as written, so this hit can only come
        // from the pinyin initials of 李四.
        QVERIFY(LocalSearch::contactMatches(c, QStringLiteral("ls")));
        QVERIFY(!LocalSearch::contactMatches(c, QStringLiteral("tea")));
        // Both fields are optional. Once they are reset, the word that matched the bio above must
        // find nothing.
        c.username.reset();
        c.bio.reset();
        QVERIFY(!LocalSearch::contactMatches(c, QStringLiteral("coffee")));
    }

    void atMostFiveInListOrder() {
        QList<ChatItem> chats;
        for (int i = 0; i < 8; ++i) chats << chatNamed(QString::number(i), QStringLiteral("Team %1").arg(i));
        // The list now runs 0, 1, x, 2, 3 and so on. The limit counts hits, not visited entries: x
        // is passed over without using up a place, so 4 is still returned.
        chats.insert(2, chatNamed("x", "Other"));
        const QList<ChatItem> hits = LocalSearch::matchChats(chats, QStringLiteral("team"));
        QStringList ids;
        for (const ChatItem &c : hits) ids << c.id;
        QCOMPARE(ids, (QStringList{"0", "1", "2", "3", "4"}));
        QList<ContactItem> contacts;
        for (int i = 0; i < 7; ++i) {
            ContactItem c;
            c.id = QString::number(i);
            c.name = QStringLiteral("Ann %1").arg(i);
            contacts << c;
        }
        QCOMPARE(LocalSearch::matchContacts(contacts, QStringLiteral("ann")).size(), 5);
    }

    void timeLabel_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("label");
        // Converts a local wall-clock time to the UTC text that timeLabel takes, so the rows also
        // check the way back from UTC to local time.
        const auto iso = [](const QDateTime &t) { return Timestamp::fromMillis(t.toMSecsSinceEpoch()).toIsoUtc(); };
        QTest::newRow("today") << iso(QDateTime(QDate(2026, 6, 15), QTime(9, 5))) << QStringLiteral("09:05");
        QTest::newRow("today at midnight") << iso(QDateTime(QDate(2026, 6, 15), QTime(0, 0))) << QStringLiteral("00:00");
        // Only 18 hours and 1 minute before now, yet it gets a date: the calendar day decides, not
        // a span of 24 hours. Month and day carry no leading zero, and an earlier year is not
        // shown.
        QTest::newRow("yesterday") << iso(QDateTime(QDate(2026, 6, 14), QTime(23, 59))) << QStringLiteral("6/14");
        QTest::newRow("earlier year") << iso(QDateTime(QDate(2024, 12, 3), QTime(8, 0))) << QStringLiteral("12/3");
        // Missing or unparsable input gives an empty label, not an error text.
        QTest::newRow("missing") << QString() << QString();
        QTest::newRow("unreadable") << QStringLiteral("yesterday") << QString();
    }
    void timeLabel() {
        QFETCH(QString, iso);
        QFETCH(QString, label);
        QCOMPARE(LocalSearch::timeLabel(iso, localTime(2026, 6, 15, 18, 0)), label);
    }

    void firstMatch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // The match ignores case and the leftmost one wins: "Bc" is found at 1 with length 2, not
        // at 5.
        QTest::newRow("first of two") << QStringLiteral("abc ABC") << QStringLiteral("Bc") << 1 << 2;
        QTest::newRow("none") << QStringLiteral("abc") << QStringLiteral("x") << -1 << 0;
        QTest::newRow("percent literal") << QStringLiteral("50% off") << QStringLiteral("%") << 2 << 1;
    }
    void firstMatch() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(int, start);
        QFETCH(int, length);
        const auto m = LocalSearch::firstMatch(text, query);
        // No match comes back as an empty optional, which the table writes as start -1 and length
        // 0.
        QCOMPARE(m ? m->first : -1, start);
        QCOMPARE(m ? m->second : 0, length);
    }

    void countText_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1.0k");
        QTest::newRow("2000") << qint64(2000) << QStringLiteral("2.0k");
        // The double nearest to 9.95 lies just below it, so one decimal gives 9.9, while 9.951
        // gives 10.0. The unit follows the count before rounding: 9999 stays "10.0k", and 万 starts
        // at 10000.
        QTest::newRow("9950 rounds down") << qint64(9950) << QStringLiteral("9.9k");
        QTest::newRow("9951") << qint64(9951) << QStringLiteral("10.0k");
        QTest::newRow("9999") << qint64(9999) << QStringLiteral("10.0k");
        QTest::newRow("10000") << qint64(10000) << QStringLiteral("1.0万");
        QTest::newRow("12345") << qint64(12345) << QStringLiteral("1.2万");
    }
    void countText() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(AnnouncementTexts::countText(count), text);
    }

    void viewFigureIsStableAndInRange() {
        // One-at-a-time hash of "a", low 30 bits: 0x0A2E9442 = 170824770; % 8000 = 770.
        QCOMPARE(AnnouncementTexts::viewFigure(QStringLiteral("a")), 770 + 2000);
        // Empty id: hash 0 becomes 1.
        QCOMPARE(AnnouncementTexts::viewFigure(QString()), 2001);
        // The remainder runs from 0 to 7999, so adding 2000 gives 2000 to 9999. Asking again for
        // the same id must give the same figure.
        for (const QString &id : {QStringLiteral("msg-1"), QStringLiteral("公告"), QStringLiteral("99999999")}) {
            const int v = AnnouncementTexts::viewFigure(id);
            QVERIFY(v >= 2000 && v <= 9999);
            QCOMPARE(AnnouncementTexts::viewFigure(id), v);
        }
    }

    void dividerLabel_data() {
        QTest::addColumn<Timestamp>("t");
        QTest::addColumn<QString>("label");
        // Today and yesterday are calendar days: 00:01 and 23:59 are two minutes apart across
        // midnight but get different words. The year appears only when it differs from the current
        // one.
        QTest::newRow("today") << localTime(2026, 6, 15, 0, 1) << QStringLiteral("今天");
        QTest::newRow("yesterday") << localTime(2026, 6, 14, 23, 59) << QStringLiteral("昨天");
        QTest::newRow("this year") << localTime(2026, 3, 5, 12, 0) << QStringLiteral("3月5日");
        QTest::newRow("former year") << localTime(2024, 12, 31, 12, 0) << QStringLiteral("2024年12月31日");
    }
    void dividerLabel() {
        QFETCH(Timestamp, t);
        QFETCH(QString, label);
        QCOMPARE(AnnouncementTexts::dividerLabel(t, localTime(2026, 6, 15, 18, 0)), label);
    }

    void cardTime_data() {
        QTest::addColumn<qint64>("agoMinutes");
        QTest::addColumn<QString>("text");
        // A time ahead of now reads like the present moment. Units are cut, not rounded, so 90
        // minutes is 1 hour. Eight days back from 15 June, 18:00 is 7 June, shown as a padded date
        // with the time.
        QTest::newRow("future") << qint64(-5) << QStringLiteral("刚刚");
        QTest::newRow("moment") << qint64(0) << QStringLiteral("刚刚");
        QTest::newRow("59 min") << qint64(59) << QStringLiteral("59分钟前");
        QTest::newRow("90 min") << qint64(90) << QStringLiteral("1小时前");
        QTest::newRow("6 days") << qint64(6 * 24 * 60) << QStringLiteral("6天前");
        QTest::newRow("8 days") << qint64(8 * 24 * 60) << QStringLiteral("06/07 18:00");
    }
    void cardTime() {
        QFETCH(qint64, agoMinutes);
        QFETCH(QString, text);
        const Timestamp now = localTime(2026, 6, 15, 18, 0);
        QCOMPARE(AnnouncementTexts::cardTime(Timestamp::fromMillis(now.millis() - agoMinutes * 60000), now), text);
    }

    void scrollToTopStrictlyPast300_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("shows");
        QTest::newRow("0") << qint64(0) << false;
        QTest::newRow("300") << qint64(300) << false;
        QTest::newRow("301") << qint64(301) << true;
    }
    void scrollToTopStrictlyPast300() {
        QFETCH(qint64, offset);
        QFETCH(bool, shows);
        QCOMPARE(AnnouncementTexts::showsScrollToTop(offset), shows);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it.
LIRUNE_TEST_MAIN(LocalSearchRulesTest)
#include "local_search_rules_test.moc"
