// The moment cards and menus as numbers: count texts, the waterfall's column
// choice, feed card shapes and parts, the like burst's curves, the menu's
// rows (whose moment is one's own) and placement, the notification count.
#include "core/services/api/api_config.h"
#include "core/services/api/models/user.h"
#include "fake_scheduler.h"
#include "features/moments/providers/moment.h"
#include "features/moments/utils/moment_count_text.h"
#include "features/moments/utils/moment_notification_count.h"
#include "features/moments/utils/moment_owner.h"
#include "features/moments/utils/notification_items.h"
#include "features/moments/utils/waterfall_layout.h"
#include "features/moments/widgets/glass_popup_menu.h"
#include "features/moments/widgets/like_burst.h"
#include "features/moments/widgets/moment_list_card.h"
#include "features/moments/widgets/moment_text_lines.h"
#include "features/moments/widgets/waterfall_moment_card.h"
#include "json_read_check.h"
#include "test_main.h"

#include <QFontMetrics>

using namespace lirune;

namespace {

Moment cardMoment(MomentContentType type, int media, const QString &content = {}, std::optional<QString> thumb = {}) {
    Moment m;
    m.id = QStringLiteral("m1");
    m.userId = QStringLiteral("10001");
    m.userName = QStringLiteral("Alice");
    m.contentType = type;
    QStringList urls;
    for (int i = 0; i < media; ++i) urls << QStringLiteral("https://api.test/uploads/%1.jpg").arg(i);
    m.mediaUrls = std::make_shared<const QStringList>(urls);
    m.content = content;
    m.videoThumbnail = thumb;
    return m;
}

User signedInUser(const QString &id, const QString &uuid) {
    User u;
    u.id = id;
    u.uuid = uuid;
    return u;
}

} // namespace

class MomentCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countText_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("list");
        QTest::newRow("0") << qint64(0) << "0" << "0";
        QTest::newRow("999") << qint64(999) << "999" << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0k" << "1.0k";
        QTest::newRow("1250 rounds up") << qint64(1250) << "1.3k" << "1.3k";
        QTest::newRow("1500") << qint64(1500) << "1.5k" << "1.5k";
        QTest::newRow("9999") << qint64(9999) << "10.0k" << "10.0k";
        QTest::newRow("10000") << qint64(10000) << "1.0w" << "1.0万";
        QTest::newRow("12500 rounds up") << qint64(12500) << "1.3w" << "1.3万";
        QTest::newRow("123456") << qint64(123456) << "12.3w" << "12.3万";
    }
    void countText() {
        QFETCH(qint64, count);
        QTEST(momentCountText(count, QStringLiteral("w")), "feed");
        QTEST(momentCountText(count, QStringLiteral("万")), "list");
    }

    // Each card goes to the column filled less (the left one on a tie).
    void waterfallColumns_data() {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<int>("height");
        // width 208, gap 8 → columns of 100 at x 0 and 108.
        QTest::newRow("empty") << QList<int>{} << QList<QRect>{} << 0;
        QTest::newRow("one") << QList<int>{50} << QList<QRect>{QRect(0, 0, 100, 50)} << 50;
        QTest::newRow("tie goes left")
            << QList<int>{50, 50, 30}
            << QList<QRect>{QRect(0, 0, 100, 50), QRect(108, 0, 100, 50), QRect(0, 58, 100, 30)} << 88;
        QTest::newRow("shorter column takes the next")
            << QList<int>{200, 50, 60, 70}
            << QList<QRect>{QRect(0, 0, 100, 200), QRect(108, 0, 100, 50), QRect(108, 58, 100, 60),
                            QRect(108, 126, 100, 70)}
            << 200;
    }
    void waterfallColumns() {
        QFETCH(QList<int>, heights);
        const WaterfallLayout l = WaterfallLayout::place(heights, 208, 8);
        QCOMPARE(l.columnWidth, 100);
        QTEST(l.cards, "rects");
        QTEST(l.height, "height");
    }

    // The cover's picture, shape and decode size; cards without media have
    // no cover, cards without text no text block, and a count only above 0.
    void feedCardParts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSize>("decode");
        QTest::newRow("text only") << 1 << 0 << "" << "" << 0.85 << QSize(320, 360);
        QTest::newRow("one picture") << 2 << 1 << "" << "0" << 1.0 << QSize(320, 320);
        QTest::newRow("several pictures") << 2 << 4 << "" << "0" << 0.85 << QSize(320, 360);
        QTest::newRow("video with still") << 3 << 1 << "https://api.test/t.jpg" << "https://api.test/t.jpg" << 0.8
                                          << QSize(320, 400);
        QTest::newRow("video without still: the video file") << 3 << 1 << "" << "0" << 0.8 << QSize(320, 400);
    }
    void feedCardParts() {
        QFETCH(int, type);
        QFETCH(int, media);
        QFETCH(QString, thumb);
        QFETCH(QString, cover);
        QFETCH(double, aspect);
        const Moment m = cardMoment(MomentContentType(type), media, QString(),
                                    thumb.isEmpty() ? std::nullopt : std::optional<QString>(thumb));
        const auto url = WaterfallMomentCard::coverUrl(m);
        if (cover.isEmpty()) QVERIFY(!url);
        else QCOMPARE(*url, cover.size() == 1 ? m.media().first() : cover);
        QCOMPARE(WaterfallMomentCard::coverAspect(m), aspect);
        QTEST(WaterfallMomentCard::coverDecodeSize(m), "decode");
        const WaterfallCardGeometry g = WaterfallMomentCard::layout(m, 200);
        QCOMPARE(g.cover.isEmpty(), media == 0);
        if (media) QCOMPARE(g.cover.height(), qRound(200 / aspect));
        QVERIFY(g.text.isEmpty() && g.textLines.isEmpty());
        QVERIFY(g.countText.isEmpty());
        QVERIFY(g.height > g.avatar.bottom());
    }

    // Text takes at most two lines, the second cut with an ellipsis; the like
    // control follows the count.
    void feedCardTextAndCount() {
        Moment m = cardMoment(MomentContentType::text, 0, QString(200, QChar(0x597D)));
        m.likeCount = 12500;
        const WaterfallCardGeometry g = WaterfallMomentCard::layout(m, 200);
        QCOMPARE(g.textLines.size(), 2);
        QVERIFY(g.textLines.last().endsWith(QChar(0x2026)));
        QCOMPARE(g.countText, QStringLiteral("1.3w"));
        QVERIFY(g.like.contains(g.heart.center()) && g.like.contains(g.count.center()));
        QCOMPARE(WaterfallMomentCard::hitTest(g, g.heart.center()), WaterfallMomentCard::Hit::like);
        QCOMPARE(WaterfallMomentCard::hitTest(g, g.text.center()), WaterfallMomentCard::Hit::card);
        QCOMPARE(WaterfallMomentCard::hitTest(g, QPoint(-1, 5)), WaterfallMomentCard::Hit::none);

        const Moment shortText = cardMoment(MomentContentType::text, 0, QStringLiteral("早安"));
        const WaterfallCardGeometry s = WaterfallMomentCard::layout(shortText, 200);
        QCOMPARE(s.textLines, QStringList{QStringLiteral("早安")});
        QVERIFY(s.height < g.height);
    }

    void textLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "hello" << 2 << 1 << false;
        QTest::newRow("line breaks kept") << "a\nb" << 2 << 2 << false;
        QTest::newRow("three breaks, two lines") << "a\nb\nc" << 2 << 2 << true;
        QTest::newRow("all lines") << "a\nb\nc" << 0 << 3 << false;
    }
    void textLines() {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        const QStringList lines = momentTextLines(text, QFont(), 300, maxLines);
        QTEST(int(lines.size()), "lines");
        QTEST(lines.last().endsWith(QChar(0x2026)), "elided");
    }

    // The burst's value, scale and the two fade rules.
    void likeBurst_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("page");
        QTest::newRow("0") << 0.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("0.8") << 0.8 << 0.8 << 1.0 << 1.0;
        QTest::newRow("0.9") << 0.9 << 0.9 << 0.875 << 0.5;
        QTest::newRow("1.0") << 1.0 << 1.0 << 0.75 << 0.0;
        QTest::newRow("1.25") << 1.25 << 1.2 << 0.4375 << 0.0;
    }
    void likeBurst() {
        QFETCH(double, value);
        QTEST(LikeBurst::scale(value), "scale");
        QFETCH(double, card);
        QFETCH(double, page);
        QVERIFY(qAbs(LikeBurst::cardOpacity(value) - card) < 1e-9);
        QVERIFY(qAbs(LikeBurst::pageOpacity(value) - page) < 1e-9);
    }
    void likeBurstTiming() {
        QCOMPARE(LikeBurst::value(0, LikeBurst::kCardGrowMs), 0.0);
        QVERIFY(qAbs(LikeBurst::value(80, LikeBurst::kCardGrowMs) - 1.25) < 1e-9); // the spring's top at a fifth
        QCOMPARE(LikeBurst::value(400, LikeBurst::kCardGrowMs), 1.0);
        QCOMPARE(LikeBurst::value(600, LikeBurst::kCardGrowMs), 1.0);
        QVERIFY(qAbs(LikeBurst::value(120, LikeBurst::kPageGrowMs) - 1.25) < 1e-9); // the page's grows longer
        QCOMPARE(LikeBurst::value(600, LikeBurst::kPageGrowMs), 1.0);
    }

    // A moment is one's own when its author is the signed-in user by numeric
    // id or by uuid; the menu's rows follow.
    void ownMoment_data() {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("own");
        QTest::newRow("numeric id") << "10001" << true << true;
        QTest::newRow("uuid") << "2f1c-aa" << true << true;
        QTest::newRow("another user") << "10002" << true << false;
        QTest::newRow("the text me") << "me" << true << false;
        QTest::newRow("no author") << "" << true << false;
        QTest::newRow("signed out") << "10001" << false << false;
    }
    void ownMoment() {
        QFETCH(QString, author);
        QFETCH(bool, signedIn);
        Moment m = cardMoment(MomentContentType::text, 0);
        m.userId = author;
        const std::optional<User> user =
            signedIn ? std::optional<User>(signedInUser(QStringLiteral("10001"), QStringLiteral("2f1c-aa"))) : std::nullopt;
        const bool own = isOwnMoment(m, user);
        QTEST(own, "own");
        QStringList actions;
        for (const auto &row : GlassPopupMenu::rowsFor(own)) actions << row.action;
        const QStringList expected = own ? QStringList{"private", "delete"} : QStringList{"hide", "block", "report"};
        QCOMPARE(actions, expected);
    }

    void menuRows() {
        QStringList own, other;
        for (const auto &r : GlassPopupMenu::rowsFor(true)) own << r.text + (r.destructive ? "!" : "");
        for (const auto &r : GlassPopupMenu::rowsFor(false)) other << r.text + (r.destructive ? "!" : "");
        QCOMPARE(own, (QStringList{"设为私密", "删除!"}));
        QCOMPARE(other, (QStringList{"屏蔽此动态", "屏蔽此人动态", "举报!"}));
    }

    void menuPlacement_data() {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPoint>("topLeft");
        // A 1000 × 800 window.
        QTest::newRow("middle") << QPointF(500, 300) << QPoint(420, 300);
        QTest::newRow("near the left edge") << QPointF(50, 300) << QPoint(16, 300);
        QTest::newRow("near the right edge: 16 px inside") << QPointF(990, 300) << QPoint(804, 300);
        QTest::newRow("exactly fits on the right") << QPointF(868, 300) << QPoint(788, 300);
        QTest::newRow("near the bottom: 160 px above") << QPointF(500, 501) << QPoint(420, 341);
        QTest::newRow("just above the bottom rule") << QPointF(500, 500) << QPoint(420, 500);
    }
    void menuPlacement() {
        QFETCH(QPointF, press);
        const QPoint at = GlassPopupMenu::position(press, QSize(1000, 800));
        QTEST(at, "topLeft");
        QVERIFY(at.x() + GlassPopupMenu::kWidth <= 1000 - 16);
    }

    // The list card's pictures: 2 columns for two, 3 otherwise, nine cells at
    // most with the rest counted on the ninth; one picture 220 px high; a
    // video's still picture with its badge, which opens the moment.
    void listCardMedia_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("media");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("hidden");
        QTest::newRow("one picture") << 2 << 1 << 0 << 1 << 1 << 0;
        QTest::newRow("two pictures") << 2 << 2 << 2 << 2 << 1 << 0;
        QTest::newRow("four pictures") << 2 << 4 << 3 << 4 << 2 << 0;
        QTest::newRow("nine pictures") << 2 << 9 << 3 << 9 << 3 << 0;
        QTest::newRow("twelve pictures") << 2 << 12 << 3 << 9 << 3 << 3;
        QTest::newRow("video") << 3 << 1 << 0 << 1 << 1 << 0;
    }
    void listCardMedia() {
        QFETCH(int, type);
        QFETCH(int, media);
        QFETCH(int, cells);
        const Moment m = cardMoment(MomentContentType(type), media, QStringLiteral("文字"));
        const MomentListCardGeometry g = MomentListCard::layout(m, 400);
        QTEST(g.columns, "columns");
        QCOMPARE(int(g.cells.size()), cells);
        QSet<int> rows;
        for (const QRect &r : g.cells) rows.insert(r.top());
        QTEST(int(rows.size()), "rows");
        QTEST(g.hiddenCount, "hidden");
        if (g.columns) {
            QCOMPARE(g.cells[0].width(), g.cells[0].height()); // square cells
            QCOMPARE(MomentListCard::decodeSize(g), QSize(300, 300));
        } else {
            QCOMPARE(g.cells[0].height(), MomentListCard::kSingleHeight);
            QCOMPARE(MomentListCard::decodeSize(g), QSize(440, 440));
        }
        const auto hit = MomentListCard::hitTest(g, g.cells.last().center());
        if (type == 3) {
            QCOMPARE(hit.hit, MomentListCard::Hit::card); // the detail page plays it
            QCOMPARE(MomentListCard::cellUrls(m), QStringList{QString()}); // no still picture: a plain box, never the video file
        } else {
            QCOMPARE(hit.hit, MomentListCard::Hit::picture);
            QCOMPARE(hit.index, cells - 1);
        }
    }

    // The header, the action labels (none at 0), and where taps go.
    void listCardParts() {
        Moment m = cardMoment(MomentContentType::text, 0, QStringLiteral("hello"));
        m.topics = std::make_shared<const QStringList>(QStringList{QStringLiteral("旅行"), QStringLiteral("美食")});
        m.commentCount = 12500;
        const MomentListCardGeometry g = MomentListCard::layout(m, 400);
        QVERIFY(g.likeLabel.isEmpty() && g.shareLabel.isEmpty());
        QCOMPARE(g.commentLabel, QStringLiteral("1.3万"));
        QCOMPARE(g.chipTexts, (QStringList{QStringLiteral("#旅行"), QStringLiteral("#美食")}));
        QCOMPARE(g.avatar.size(), QSize(MomentListCard::kAvatarSize, MomentListCard::kAvatarSize));
        QCOMPARE(MomentListCard::hitTest(g, g.avatar.center()).hit, MomentListCard::Hit::profile);
        QCOMPARE(MomentListCard::hitTest(g, g.time.center()).hit, MomentListCard::Hit::profile);
        QCOMPARE(MomentListCard::hitTest(g, g.more.center()).hit, MomentListCard::Hit::more);
        QCOMPARE(MomentListCard::hitTest(g, g.like.center()).hit, MomentListCard::Hit::like);
        QCOMPARE(MomentListCard::hitTest(g, g.comment.center()).hit, MomentListCard::Hit::comment);
        QCOMPARE(MomentListCard::hitTest(g, g.share.center()).hit, MomentListCard::Hit::share);
        QCOMPARE(MomentListCard::hitTest(g, g.text.center()).hit, MomentListCard::Hit::card);
        QCOMPARE(MomentListCard::hitTest(g, g.chips.first().center()).hit, MomentListCard::Hit::card); // chips are inert
    }

    // The dot's number: everything without a last-read time; with one, only
    // items whose time parses and lies after it.
    void notificationCount_data() {
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("likes");
        QTest::addColumn<bool>("withLastRead");
        QTest::addColumn<int>("count");
        const QString three = R"([{"created_at":"2026-01-01T10:00:00Z"},{"created_at":"2026-01-02T10:00:00Z"},{}])";
        const QString two = R"([{"created_at":"2026-01-03T10:00:00Z"},{"created_at":"yesterday"}])";
        QTest::newRow("no mark: 3 + 2") << three << two << false << 5;
        QTest::newRow("mark: later ones only, unparsable and absent left out") << three << two << true << 2;
        QTest::newRow("mark: equal time is not later")
            << R"([{"created_at":"2026-01-01T12:00:00Z"}])" << "[]" << true << 0;
    }
    void notificationCount() {
        QFETCH(QString, comments);
        QFETCH(QString, likes);
        QFETCH(bool, withLastRead);
        QList<Json> c, l;
        for (const Json &j : test::parseTestJson(comments)) c.append(j);
        for (const Json &j : test::parseTestJson(likes)) l.append(j);
        const auto mark = withLastRead ? Timestamp::parseIso8601(u"2026-01-01T12:00:00Z") : std::nullopt;
        QTEST(countMomentNotifications(c, l, mark), "count");
    }
    // The time label of the notification tiles.
    void notificationTimeLabel_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<QString>("label");
        const QString at = QStringLiteral("2026-03-07T12:00:00Z");
        QTest::newRow("empty") << QString() << qint64(0) << QString();
        QTest::newRow("not a time, shown as is") << QStringLiteral("昨天") << qint64(0) << QStringLiteral("昨天");
        QTest::newRow("in the future") << at << qint64(-90) << QStringLiteral("刚刚");
        QTest::newRow("59 s") << at << qint64(0) << QStringLiteral("刚刚");
        QTest::newRow("59 min") << at << qint64(59) << QStringLiteral("59分钟前");
        QTest::newRow("23 h") << at << qint64(23 * 60 + 59) << QStringLiteral("23小时前");
        QTest::newRow("exactly one day") << at << qint64(24 * 60) << QStringLiteral("1天前");
        QTest::newRow("6 days") << at << qint64(6 * 24 * 60 + 100) << QStringLiteral("6天前");
        QTest::newRow("8 days: month and day") << at << qint64(8 * 24 * 60) << QStringLiteral("3-7");
    }
    void notificationTimeLabel() {
        QFETCH(QString, createdAt);
        QFETCH(qint64, ageMinutes);
        const Timestamp base = *Timestamp::parseIso8601(u"2026-03-07T12:00:00Z");
        const Timestamp now = Timestamp::fromMicros(base.micros() + ageMinutes * 60'000'000 + 59'000'000 * (ageMinutes == 0));
        QTEST(NotificationItems::formatTime(createdAt, now), "label");
    }

    // Raw moment items read leniently: ids of any kind, "uuid" for a missing
    // id, public without a visibility, "用户" without a name, pictures only
    // from a list and never an entry that resolves to nothing.
    void notificationItemReads() {
        const Json full = test::parseTestJson(
            R"({"id":42,"uuid":"u-1","visibility":4,"content_type":3,"user_name":"Bob","video_thumbnail":"/uploads/c.jpg",
                "media_urls":["", "/uploads/a.jpg", null, "/uploads/b.jpg", "/uploads/d.jpg"]})");
        QCOMPARE(NotificationItems::momentId(full), QStringLiteral("42"));
        QVERIFY(NotificationItems::isPrivate(full));
        QVERIFY(NotificationItems::isVideo(full));
        QCOMPARE(NotificationItems::authorName(full), QStringLiteral("Bob"));
        QCOMPARE(NotificationItems::videoCover(full), ApiConfig::getMediaUrl(QStringLiteral("/uploads/c.jpg")));
        QCOMPARE(NotificationItems::mediaUrls(full),
                 (QStringList{ApiConfig::getMediaUrl(QStringLiteral("/uploads/a.jpg")),
                              ApiConfig::getMediaUrl(QStringLiteral("/uploads/b.jpg")),
                              ApiConfig::getMediaUrl(QStringLiteral("/uploads/d.jpg"))}));
        const Json bare = test::parseTestJson(R"({"uuid":"u-1","media_urls":"/uploads/a.jpg","visibility":null})");
        QCOMPARE(NotificationItems::momentId(bare), QStringLiteral("u-1"));
        QVERIFY(!NotificationItems::isPrivate(bare));
        QVERIFY(!NotificationItems::isVideo(bare));
        QCOMPARE(NotificationItems::authorName(bare), QStringLiteral("用户"));
        QVERIFY(NotificationItems::mediaUrls(bare).isEmpty());
        QVERIFY(NotificationItems::videoCover(bare).isEmpty());
        QCOMPARE(NotificationItems::momentId(test::parseTestJson("{}")), QString());
        QCOMPARE(NotificationItems::momentId(test::parseTestJson("[]")), QString());
    }

    // The received list: comments and likes together, newest first; times
    // with other offsets or fraction lengths order by instant; items without
    // a time come last; ties keep comments before likes.
    void notificationReceivedOrder() {
        const auto items = [](const char *text) {
            QList<Json> out;
            for (const Json &j : test::parseTestJson(text)) out.append(j);
            return out;
        };
        const QList<Json> merged = NotificationItems::mergeReceived(
            items(R"([{"n":"c1","created_at":"2026-01-01T10:00:00Z"},{"n":"c2"},
                      {"n":"c3","created_at":"2026-01-01T12:30:00+08:00"},{"n":"c4","created_at":"2026-01-02T00:00:00Z"}])"),
            items(R"([{"n":"l1","created_at":"2026-01-01T10:00:00.5Z"},{"n":"l2","created_at":"2026-01-02T00:00:00Z"}])"));
        QStringList order;
        for (const Json &j : merged) order << NotificationItems::text(j, "n");
        QCOMPARE(order, (QStringList{QStringLiteral("c4"), QStringLiteral("l2"), QStringLiteral("l1"), QStringLiteral("c1"),
                                     QStringLiteral("c3"), QStringLiteral("c2")}));
    }
};

LIRUNE_TEST_MAIN(MomentCardsTest)
#include "moment_cards_test.moc"
