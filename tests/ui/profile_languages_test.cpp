// The user, group and channel profile pages, their sheets and sub-pages in
// English and Traditional Chinese: built in the language, or standing on the
// navigator when the language changes, none shows a text of another
// language. And the formatted texts of the pages (ages, durations, counts)
// in the three languages.
#include "chat_profile_rig.h"
#include "core/i18n/language_notifier.h"
#include "features/profile/pages/channel_profile_page.h"
#include "features/profile/pages/common_groups_page.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/report_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/pages/subscriber_list_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/profile/utils/channel_texts.h"
#include "features/profile/utils/counted_text.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/utils/presence_text.h"
#include "features/profile/widgets/member_cell.h"
#include "server/domain.h"
#include "shown_texts.h"
#include "test_main.h"

#include <QLabel>

using namespace lirune;

class ProfileLanguagesTest : public QObject, private test::ChatProfileRig {
    Q_OBJECT

    void setLanguage(i18n::AppLanguage language) {
        QCoro::waitFor(rig().c->read(i18n::languageProvider)->setLanguage(language));
        ui().settle();
    }
    // The texts of the page on top and of the sheet over it.
    QStringList shownNow() {
        ui().settle();
        QStringList texts = test::shownTexts(ui().nav->topPage());
        if (ProfileActionSheet *s = sheet()) texts << test::shownTexts(s);
        return texts;
    }
    void closeSheet() {
        if (ProfileActionSheet *s = sheet()) s->tapItem(-1);
        ui().settle();
    }
    void pop() {
        ui().nav->pop();
        ui().settle();
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() { QVERIFY(startProfileUi()); }
    void cleanup() {
        if (rig().c) setLanguage(i18n::AppLanguage::zhCN);
        stopProfileUi();
    }

    // The pages are pushed one over the other, then looked at from the top
    // down with the sheets each one opens. "live": pushed in Simplified
    // Chinese, the language changes under them.
    void noTextOfAnotherLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    void noTextOfAnotherLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        test::LanguageWalk walk(*rig().c, language, live, [this] { ui().settle(); });
        const i18n::AppLanguage shownIn = walk.shownIn();

        const QString group = server().createGroup(rig().alice.id, {rig().bob.id, rig().carol.id}, QStringLiteral("Hikers"));
        testserver::Chat *g = server().store().chat(group);
        g->joinApproval = true;
        g->description = QStringLiteral("Weekend hikes");
        addJoinRequest(group, rig().carol.id, 3 * 60'000);
        const QString channel = makeChannel(member_role::kAdmin, false, QStringLiteral("Trail News"));

        auto *user = pushPage(new UserProfilePage(rig().bob.uuid, QStringLiteral("Bob"), std::nullopt, std::nullopt, false));
        QVERIFY(ui().waitUntil([&] { return !user->state().isLoading; }));
        auto *channelPage = pushPage(new ChannelProfilePage(channel, QStringLiteral("Trail News"), std::nullopt, false));
        QVERIFY(ui().waitUntil([&] { return !channelPage->detailsLoading(); }));
        auto *subscribers = pushPage(new SubscriberListPage(channel));
        QVERIFY(ui().waitUntil([&] { return !subscribers->shown().isEmpty(); }));
        auto *groupPage = pushPage(new GroupProfilePage(group, QStringLiteral("Hikers"), std::nullopt, false));
        QVERIFY(ui().waitUntil([&] { return !groupPage->detailsLoading() && memberRow(rig().bob.uuid); }));
        pushPage(new JoinRequestsPage(group, JoinRequestsPage::Form::group));
        QVERIFY(ui().waitUntil([&] { return ui().find<QLabel>(QStringLiteral("joinRequestAge")); }));
        pushPage(new SearchMessagesPage(SearchMessagesPage::Form::group, group, QStringLiteral("Hikers")));
        pushPage(new MediaListPage(group, QStringLiteral("files"), QStringLiteral("file")));
        QVERIFY(ui().waitUntil([&] { return !ui().top<MediaListPage>()->emptyText().isEmpty(); }));
        pushPage(new CommonGroupsPage({}, QStringLiteral("Bob")));
        pushPage(new ReportPage(rig().bob.uuid, QStringLiteral("user"), QStringLiteral("Bob")));
        walk.switchLive();

        QStringList texts;
        for (int page = 0; page < 5; ++page) { // report, common groups, media, search, join requests
            texts << shownNow();
            pop();
        }
        // The group: its rows and members, a member's sheet, the mute sheet, the menu and the dissolve dialog.
        texts << shownNow();
        const i18n::AppLocalizations l(shownIn);
        QVERIFY(texts.contains(l.get(u"group_member_count").arg(3)));
        if (shownIn.value() == i18n::AppLanguage::en && !live) ui().screenshot(QStringLiteral("group_profile_en"));
        memberRow(rig().bob.uuid)->tap();
        texts << shownNow();
        // The item does what it says in any language: the mute choices open.
        sheet()->tapItem(int(memberActions(member_role::kOwner, member_role::kMember, false).indexOf(MemberAction::mute)));
        texts << shownNow();
        QVERIFY(sheet());
        QCOMPARE(sheet()->title(), std::optional<QString>(l.get(u"mute_member_title").arg(QStringLiteral("Bob"))));
        closeSheet();
        groupPage->showMoreMenu();
        texts << shownNow();
        closeSheet();
        groupPage->showDissolveDialog();
        texts << shownNow();
        closeSheet();
        pop();
        texts << shownNow(); // subscribers
        pop();
        // The channel: its rows, the report reasons and the menu.
        texts << shownNow();
        channelPage->showReportDialog();
        texts << shownNow();
        closeSheet();
        channelPage->showMoreMenu();
        texts << shownNow();
        closeSheet();
        pop();
        // The user: the page, its menu and the block dialog.
        texts << shownNow();
        user->showMoreOptions();
        texts << shownNow();
        closeSheet();
        user->showBlockDialog();
        texts << shownNow();
        closeSheet();

        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    // Ages, durations, a member's mute line and counts in each language;
    // English counts take their singular at one.
    void formattedTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("zhCN");
        QTest::addColumn<QString>("zhTW");
        QTest::addColumn<QString>("en");
        QTest::newRow("seen 5 min") << "presence" << qint64(5) << "5分钟前在线" << "5分鐘前上線"
                                    << "last seen 5 minutes ago";
        QTest::newRow("seen 1 min") << "presence" << qint64(1) << "1分钟前在线" << "1分鐘前上線"
                                    << "last seen 1 minute ago";
        QTest::newRow("seen 3 days") << "presence" << qint64(3 * 1440) << "3天前在线" << "3天前上線"
                                     << "last seen 3 days ago";
        QTest::newRow("request 1 hour") << "request" << qint64(60) << "1小时前" << "1小時前" << "1 hour ago";
        QTest::newRow("request 8 days") << "request" << qint64(8 * 1440) << "3月3日" << "3月3日" << "Mar 3";
        QTest::newRow("mute 10 min") << "mute" << qint64(10) << "10分钟" << "10分鐘" << "for 10 minutes";
        QTest::newRow("mute 1 day") << "mute" << qint64(1440) << "1天" << "1天" << "for 1 day";
        QTest::newRow("mute forever") << "mute" << qint64(0) << "永久" << "永久" << "permanently";
        QTest::newRow("muted 10 min left") << "muted" << qint64(10) << "禁言 10 分钟" << "禁言 10 分鐘"
                                           << "Muted for 10 minutes";
        QTest::newRow("muted 1 hour left") << "muted" << qint64(60) << "禁言 1 小时" << "禁言 1 小時"
                                           << "Muted for 1 hour";
        QTest::newRow("muted 2 days left") << "muted" << qint64(2 * 1440) << "禁言 2 天" << "禁言 2 天"
                                           << "Muted for 2 days";
        QTest::newRow("muted without end") << "muted" << qint64(0) << "永久禁言" << "永久禁言" << "Muted permanently";
        QTest::newRow("subscribers") << "subscribers" << qint64(12345) << "1.2万" << "1.2萬" << "12.3K";
        QTest::newRow("one member") << "members" << qint64(1) << "1 位成员" << "1 位成員" << "1 member";
        QTest::newRow("members") << "members" << qint64(40) << "40 位成员" << "40 位成員" << "40 members";
    }
    void formattedTexts() {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, zhCN);
        QFETCH(QString, zhTW);
        QFETCH(QString, en);
        // The minutes before a fixed local noon (8 days before 11 March is 3 March).
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 11), QTime(12, 0)));
        const Timestamp then = Timestamp::fromMicros(now.micros() - value * 60'000'000);
        const auto text = [&](i18n::AppLanguage language) {
            const i18n::AppLocalizations l(language);
            if (kind == QLatin1String("presence")) return userPresenceText(false, false, then, now, l);
            if (kind == QLatin1String("request")) return joinRequestAge(then, now, l);
            if (kind == QLatin1String("mute")) return muteDurationText(int(value), l);
            if (kind == QLatin1String("muted")) { // a member's mute line, `value` minutes before its end (0: none)
                ChatMember member;
                member.isMuted = true;
                if (value > 0) member.muteEndTime = Timestamp::fromMicros(now.micros() + value * 60'000'000);
                return MemberCell::muteStatusText(member, now, l);
            }
            if (kind == QLatin1String("subscribers")) return formatSubscriberCount(value, l);
            return countedText(l, QStringLiteral("group_member_count"), value);
        };
        QCOMPARE(text(i18n::AppLanguage::zhCN), zhCN);
        QCOMPARE(text(i18n::AppLanguage::zhTW), zhTW);
        QCOMPARE(text(i18n::AppLanguage::en), en);
    }
};

LIRUNE_TEST_MAIN(ProfileLanguagesTest)
#include "profile_languages_test.moc"
