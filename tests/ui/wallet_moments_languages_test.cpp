// The wallet pages, the moment pages and the service errors in English and
// Traditional Chinese: each page opened in the language or switched to it
// while open shows no text of another language (its widgets and the texts its
// rows, cards and bars paint), and the formatted texts (times, counts,
// amounts) read naturally in the three languages.
#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_failure.h"
#include "features/home/widgets/empty_state_view.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_notifications_page.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/providers/moment.h"
#include "features/moments/utils/notification_items.h"
#include "features/moments/widgets/glass_popup_menu.h"
#include "features/moments/widgets/moment_report_dialog.h"
#include "features/moments/widgets/notification_tab_bar.h"
#include "features/wallet/pages/recharge_page.h"
#include "features/wallet/pages/send_red_packet_page.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/pages/transaction_list_page.h"
#include "features/wallet/pages/transfer_page.h"
#include "features/wallet/pages/wallet_page.h"
#include "features/wallet/pages/withdraw_page.h"
#include "features/wallet/widgets/transaction_rows.h"
#include "features/wallet/utils/withdraw_method_config.h"
#include "features/wallet/widgets/wallet_cards.h"
#include "moments_ui_rig.h"
#include "shown_texts.h"
#include "test_main.h"

using namespace lirune;

// A row of the language walk goes through startUi(), world(), openView() and switchLive() and then
// compares texts; formats() opens no page and calls the formatters right after setLanguage().
// QObject stays the first base, as moc requires.
class WalletMomentsLanguagesTest : public QObject, test::MomentsUiCase {
    Q_OBJECT

    using L = i18n::AppLanguage;
    // Waits for the notifier's coroutine and then settles the UI, so that texts read afterwards
    // are in the new language.
    void setLanguage(L language) {
        QCoro::waitFor(ui().rig.c->read(i18n::languageProvider)->setLanguage(language));
        ui().settle();
    }
    QString _own; // alice's moment

    // Alice with money and a payment password, a moment of hers with a
    // comment and a like, and a bill of every kind. What users wrote shows as
    // written in every language, so the moment and its comment are in Latin
    // letters, which no language's walk counts as foreign.
    void world() {
        // Times are in microseconds; a day is 86,400,000,000 of them, too many for 32 bits, hence
        // the LL.
        const qint64 now = server().store().nowUs(), day = 24LL * 3600 * 1000 * 1000;
        testserver::WalletAccount &a = server().backend().wallet.account(ui().rig.alice.id, now);
        a.balanceCents = 123456;
        a.payPassword = QStringLiteral("123456");
        // Has to come before the comment and the like, which name the moment by this id;
        // openView() uses it again for the detail page.
        _own = ui().post(ui().rig.alice.id, QStringLiteral("Weekend hike"));
        server().commentOnMoment(_own, ui().rig.bob.id, QStringLiteral("Nice view"));
        server().likeMoment(_own, ui().rig.bob.id);
        int n = 0;
        for (const char *kind : {"recharge", "withdraw", "transfer_out", "transfer_in", "red_packet_send",
                                 "red_packet_receive", "refund", "admin_recharge", "admin_deduct"})
            server().backend().wallet.book(a, QString::fromLatin1(kind), 100 + n, n % 2 == 0, now - (n++) * day,
                                           QString());
    }
    // A null view means that the page did not open, which the caller checks. Painted texts are in
    // no child widget, so a function hands them over; it is evaluated when called, so after a live
    // switch it gives the labels in the new language. The default returns an empty list, so the
    // caller need not test for it.
    struct Opened {
        QWidget *view = nullptr;
        std::function<QStringList()> painted = [] { return QStringList(); }; // what its rows and bars paint
    };
    Opened top() {
        ui().settle();
        return {ui().nav->topPage()};
    }
    template <typename T>
    Opened pushed(T *page) {
        (void)ui().nav->push(page, ui::PageKind::none);
        return top();
    }
    // Turns a page name of the data table into an open page. An unknown name, a failed request or
    // a load that takes too long gives an Opened with a null view.
    Opened openView(const QString &page) {
        if (page == QLatin1String("wallet")) return pushed(WalletPage::create(false));
        if (page == QLatin1String("transactions")) {
            auto *list = TransactionListPage::create();
            Opened o = pushed(list);
            // world() books nine bills, one of each kind, so nine entries mean that the labels of
            // all of them can be checked.
            if (!ui().waitUntil([&] { return list->rows()->entries().size() >= 9; })) return {};
            // Captures the page as a bare pointer, so painted() may be called only while the page
            // is still open.
            o.painted = [this, list] {
                QStringList out;
                for (const Transaction &t : list->rows()->entries())
                    out << TransactionRows::label(t.type) << TransactionRows::timeText(t.createdAt, ui().rig.sched->now());
                return out;
            };
            return o;
        }
        if (page == QLatin1String("transfer")) {
            (void)TransferPage::open(ui().nav, QString::number(ui().rig.bob.id), QStringLiteral("Bob"), std::nullopt);
            return top();
        }
        if (page == QLatin1String("red_packet")) {
            (void)SendRedPacketPage::open(ui().nav, QStringLiteral("g1"), QStringLiteral("Hikers"), std::nullopt, true);
            return top();
        }
        if (page == QLatin1String("pay_password")) {
            (void)SetPayPasswordPage::open(ui().nav, true);
            return top();
        }
        if (page == QLatin1String("recharge")) return pushed(RechargePage::create());
        if (page == QLatin1String("withdraw")) return pushed(WithdrawPage::create());
        if (page == QLatin1String("moment_detail")) {
            // openDetail() takes a Moment, so the moment is fetched from the test server first;
            // without data there is nothing to open.
            auto client = ui().rig.c->read(apiClientProvider);
            const auto r = QCoro::waitFor(client->get(QStringLiteral("/moment/%1/detail").arg(_own)));
            if (!r.data) return {};
            (void)MomentNavigation::openDetail(ui().nav, Moment::fromJson(*r.data), true);
            return top();
        }
        if (page == QLatin1String("notifications")) {
            (void)MomentNavigation::openNotifications(ui().nav);
            // Null if another page is on top. The wait matters because texts taken during loading
            // could miss what the loaded page shows.
            auto *notes = dynamic_cast<MomentNotificationsPage *>(top().view);
            if (!notes || !ui().waitUntil([&] { return !notes->isLoading(); })) return {};
            return {notes, [notes] { return notes->tabBar()->labels(); }};
        }
        if (page == QLatin1String("moment_search")) return pushed(new MomentSearchPage(false));
        return {};
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    // Qt Test calls cleanup() after each data row, so the next row starts without this one's UI.
    void cleanup() { _ui.reset(); }

    void noTextOfAnotherLanguage_data() {
        // Ten pages, two languages and two modes make 40 rows.
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("live");
        for (const char *page : {"wallet", "transactions", "transfer", "red_packet", "pay_password", "recharge",
                                 "withdraw", "moment_detail", "notifications", "moment_search"})
            for (const L::Value language : {L::en, L::zhTW})
                for (const bool live : {false, true})
                    QTest::addRow("%s %s %s", page, qPrintable(L(language).code()), live ? "live" : "opened")
                        << QString::fromLatin1(page) << int(language) << live;
    }
    void noTextOfAnotherLanguage() {
        QFETCH(QString, page);
        QFETCH(int, language);
        QFETCH(bool, live);
        QVERIFY(startUi());
        world();
        // Made before the page, so that an "opened" row builds the page in the target language
        // already; a "live" row turns the open page in switchLive().
        test::LanguageWalk walk(*ui().rig.c, language, live, [this] { ui().settle(); });
        const Opened opened = openView(page);
        QVERIFY(opened.view);
        walk.switchLive();
        const L shownIn = walk.shownIn();
        // Read after the switch. painted() is added because a walk over widgets cannot see drawn
        // texts.
        const QStringList texts = test::shownTexts(opened.view) << opened.painted();
        // An empty list holds no foreign text and would pass the last check, so a page without
        // texts must fail here.
        QVERIFY(!texts.isEmpty());
        // The file name does not hold the mode, so a live row would overwrite the picture of the
        // opened one.
        if (!live) {
            const QString name = QStringLiteral("i18n_%1_%2").arg(page, shownIn.code());
            QVERIFY(!ui().screenshot(name).isEmpty());
        }
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    // The formatted texts in the three languages: relative times with their
    // English plurals, a date, counts of red packets, limits in yuan and a
    // failure of the client's own.
    void formats_data() {
        // "what" picks the formatter in formats(). "n" is the age in minutes or the number of
        // packets; the date, limits and failure rows do not use it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("zhCN");
        QTest::addColumn<QString>("zhTW");
        QTest::addColumn<QString>("en");
        QTest::newRow("now") << "minutes" << qint64(0) << "刚刚" << "剛剛" << "just now";
        QTest::newRow("1 minute") << "minutes" << qint64(1) << "1分钟前" << "1分鐘前" << "1 minute ago";
        QTest::newRow("5 minutes") << "minutes" << qint64(5) << "5分钟前" << "5分鐘前" << "5 minutes ago";
        QTest::newRow("1 hour") << "minutes" << qint64(60) << "1小时前" << "1小時前" << "1 hour ago";
        QTest::newRow("3 hours") << "minutes" << qint64(180) << "3小时前" << "3小時前" << "3 hours ago";
        QTest::newRow("1 day") << "minutes" << qint64(24 * 60) << "1天前" << "1天前" << "1 day ago";
        // 15 days are 21600 minutes; whole weeks count, so 15 / 7 gives 2.
        QTest::newRow("2 weeks") << "minutes" << qint64(15 * 24 * 60) << "2周前" << "2週前" << "2 weeks ago";
        QTest::newRow("date") << "date" << qint64(0) << "3月5日" << "3月5日" << "3/5";
        QTest::newRow("1 packet") << "shares" << qint64(1) << "1个红包" << "1個紅包" << "1 red packet";
        QTest::newRow("5 packets") << "shares" << qint64(5) << "5个红包" << "5個紅包" << "5 red packets";
        QTest::newRow("limits") << "limits" << qint64(0) << "单笔限额：¥10 - ¥50000" << "單筆限額：¥10 - ¥50000"
                                << "Per withdrawal: ¥10 - ¥50000";
        QTest::newRow("timeout") << "failure" << qint64(0) << "连接超时，请检查网络" << "連線逾時，請檢查網路"
                                 << "Connection timed out, please check your network";
    }
    void formats() {
        QFETCH(QString, what);
        QFETCH(qint64, n);
        QFETCH(QString, zhCN);
        QFETCH(QString, zhTW);
        QFETCH(QString, en);
        QVERIFY(startUi());
        // A minute in microseconds: for n = 5 the stamp lies 300,000,000 before now.
        const qint64 minute = 60LL * 1000 * 1000;
        // Fixed, so the date row does not depend on the day of the run: 5 March is 287 days back,
        // which shows as a date rather than as weeks.
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        // The first pair is written out because it gives the list its element type; the other two
        // follow it.
        for (const auto &[language, expected] : {std::pair{L::zhCN, zhCN}, {L::zhTW, zhTW}, {L::en, en}}) {
            setLanguage(language);
            QString shown;
            // A row matches one of these tests. A name that matches none would leave shown empty,
            // and the comparison would fail.
            if (what == QLatin1String("minutes")) shown = relativeTimeText(now + (-n * minute), now, true);
            if (what == QLatin1String("date"))
                shown = relativeTimeText(Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0))), now, true);
            if (what == QLatin1String("shares"))
                shown = i18n::countedText(i18n::currentTexts(), u"wallet_red_packet_shares", n);
            if (what == QLatin1String("limits")) {
                WithdrawMethodConfig m;
                m.minAmount = Money::fromYuan(10).value_or(Money{});
                m.maxAmount = Money::fromYuan(50000).value_or(Money{});
                shown = m.limitsText();
            }
            // No request is made: the failure is built by hand, so the message has no server text
            // to draw on.
            if (what == QLatin1String("failure")) shown = failureText(HttpFailure{FailureKind::connectionTimeout}).message;
            QCOMPARE(shown, expected);
        }
        // The loop ends on English, so the language is put back before the case returns.
        setLanguage(L::zhCN);
    }
};

LIRUNE_TEST_MAIN(WalletMomentsLanguagesTest)
#include "wallet_moments_languages_test.moc"
