/*
 * Runs the announcement page against the rig's test server and checks its rows, its scroll-to-top
 * button and the staggered entrance of its cards. Each test with messages fills a channel on the
 * server and waits for the channel's message list before it builds the page. The rows are read
 * through page->rows(), scrolling goes through page->feed(), and animation time is moved by hand
 * with rig.sched. The rig's container is made current before the page is built and unset after the
 * page is gone.
 */
#include "../integration/chat_list_rig.h"
#include "core/ui/virtual_list.h"
#include "features/announcements/pages/official_announcement_page.h"
#include "features/announcements/widgets/announcement_feed_rows.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

class OfficialAnnouncementPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    void emptyFeedShowsHeaderAndNoDivider() {
        ChatListRig rig;
        QVERIFY(rig.start());
        AppContainer::setCurrent(rig.c.get());
        {
            // The window lives in its own block so that it and the page are destroyed while the
            // container is still current. The settle() after the block then runs with no page
            // left.
            QWidget window;
            window.resize(420, 720);
            auto *page = new OfficialAnnouncementPage(*rig.c, QStringLiteral("nothing-here"), QStringLiteral("官方公告"), &window);
            page->resize(420, 720);
            window.show();
            rig.settle();
            // The comparison covers the whole list, so this one text also proves that there is no
            // divider row.
            QCOMPARE(page->rows()->displayTexts(), QStringList{"暂无公告"});
            QVERIFY(page->grab().save(artifactPath(QStringLiteral("announcements_empty"))));
        }
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }

    void feedWithDividersAndScrollToTop() {
        ChatListRig rig;
        QVERIFY(rig.start());
        AppContainer::setCurrent(rig.c.get());
        const QString channel = rig.server().createChannel(rig.alice.id, QStringLiteral("官方公告"), {rig.bob.id});
        for (int i = 0; i < 12; ++i)
            rig.server().addMessage(channel, rig.alice.id,
                                    QStringLiteral("版本 %1 已发布，欢迎更新。本次更新修复了若干问题并改进了消息列表的滚动。").arg(i));
        {
            auto messages = rig.c->watch(messageListProvider, channel);
            QCoro::waitFor(messages->initialize());
            // initialize() may finish before the list is complete, so the test polls until all 12
            // messages are in. The row checks below are exact and would fail on a partly filled
            // feed.
            QVERIFY(ChatListRig::waitUntil([&] {
                rig.settle();
                return messages->state().size() == 12;
            }));
            QWidget window;
            window.resize(420, 720);
            auto *page = new OfficialAnnouncementPage(*rig.c, channel, QStringLiteral("官方公告"), &window);
            // The backend stamps messages with the wall clock.
            page->rows()->setNow([] { return Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()); });
            page->resize(420, 720);
            window.show();
            rig.settle();
            // All twelve were sent just now: one divider ("今天") above the oldest card.
            QStringList expected{QStringLiteral("今天")};
            // One divider and twelve card times make 13 entries.
            for (int i = 0; i < 12; ++i) expected << QStringLiteral("刚刚");
            QCOMPARE(page->rows()->displayTexts(), expected);
            // Row indices are not indices into displayTexts(): row 0 adds no text to that list, so
            // the divider is entry 0 there but row 1 here.
            QCOMPARE(page->rows()->row(1).kind, AnnouncementFeedRows::Kind::divider);
            // The message list runs newest first while the feed shows the oldest at the top, so
            // the first card points at index 11 of 12.
            QCOMPARE(page->rows()->row(2).message, 11); // the oldest message first
            rig.sched->advance(1000); // the cards' entrance is over
            page->repaint();
            QVERIFY(page->grab().save(artifactPath(QStringLiteral("announcements_feed"))));

            auto *feed = page->feed();
            QVERIFY(!page->showsScrollToTop());
            // The limit is exclusive: at 300 the button stays hidden, at 301 it shows.
            feed->setScrollValue(300);
            QVERIFY(!page->showsScrollToTop());
            QVERIFY(!page->scrollToTopButton()->isVisible());
            feed->setScrollValue(301);
            QVERIFY(page->showsScrollToTop());
            QVERIFY(page->scrollToTopButton()->isVisible());
            page->scrollToTopButton()->click();
            // One frame more than the scroll's length, so that its last step has run when the
            // value is read.
            rig.sched->advance(OfficialAnnouncementPage::kScrollToTopMs + ui::Animator::kFrameMs);
            QCOMPARE(feed->scrollValue(), qint64(0));
            QVERIFY(!page->showsScrollToTop());
        }
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }

    // Cards fade in as they first come into view, one 30 ms after the other
    // by their place in the feed; a card further down starts later when it
    // is scrolled to.
    void cardsEnterOneAfterAnother() {
        ChatListRig rig;
        QVERIFY(rig.start());
        AppContainer::setCurrent(rig.c.get());
        const QString channel = rig.server().createChannel(rig.alice.id, QStringLiteral("官方公告"), {rig.bob.id});
        for (int i = 0; i < 30; ++i) rig.server().addMessage(channel, rig.alice.id, QStringLiteral("公告 %1").arg(i));
        {
            auto messages = rig.c->watch(messageListProvider, channel);
            QCoro::waitFor(messages->initialize());
            QVERIFY(ChatListRig::waitUntil([&] {
                rig.settle();
                return messages->state().size() == 30;
            }));
            const QList<MessageItem> newestFirst = messages->state().toList();
            QWidget window;
            window.resize(420, 720);
            auto *page = new OfficialAnnouncementPage(*rig.c, channel, QStringLiteral("官方公告"), &window);
            page->resize(420, 720);
            window.show();
            rig.settle();
            // repaint() paints at once, so the cards in view have been painted before the first
            // progress is read and before the clock moves.
            page->feed()->viewport()->repaint();
            // Position 0 is the oldest message, at the top.
            const auto entrance = [&](int position) {
                // Turns a place in the feed into an index of the newest-first list: with 30
                // messages, position 0 is index 29 and position 29 is index 0.
                return page->rows()->entranceProgress(newestFirst[newestFirst.size() - 1 - position].id);
            };
            QCOMPARE(entrance(0), std::optional<double>(0.0));
            QCOMPARE(entrance(2), std::optional<double>(0.0));
            // An optional that holds 0.0 still counts as true, so this checks that the card has no
            // entrance yet, not that its progress is zero.
            QVERIFY(!entrance(29)); // far below: not in view yet
            rig.sched->advance(150);
            // Half way after 150 ms means that one entrance takes 300 ms. Position 2 starts 60 ms
            // late and has run for 90 of them: 90 / 300 = 0.3.
            QCOMPARE(entrance(0), std::optional<double>(0.5));
            QCOMPARE(entrance(2), std::optional<double>(0.3)); // 60 ms later
            rig.sched->advance(400);
            QCOMPARE(entrance(2), std::optional<double>(1.0));

            page->feed()->setScrollValue(page->feed()->scrollMaximum());
            rig.settle();
            page->feed()->viewport()->repaint();
            QCOMPARE(entrance(29), std::optional<double>(0.0));
            // The delay counts from the card's place in the whole feed, not from its place among
            // the visible cards: 29 steps of 30 ms are 870 ms, and 150 ms more bring it half way.
            rig.sched->advance(29 * AnnouncementFeedRows::kEntranceStepMs + 150);
            QCOMPARE(entrance(29), std::optional<double>(0.5));
            // The first card has been scrolled away by now, yet its finished entrance stays at
            // 1.0.
            QCOMPARE(entrance(0), std::optional<double>(1.0));
        }
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }
};

LIRUNE_TEST_MAIN(OfficialAnnouncementPageTest)
#include "official_announcement_page_test.moc"
