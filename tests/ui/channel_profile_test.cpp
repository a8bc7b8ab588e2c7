// The channel profile page against the test backend: what each role sees,
// the share text from the configured short-link host, reports with their
// request and texts, subscribing, and the subscriber list's search.
#include "chat_profile_rig.h"
#include "core/json/json.h"
#include "core/router/app_router.h"
#include "core/services/api/api_config.h"
#include "features/profile/pages/channel_profile_page.h"
#include "features/profile/pages/subscriber_list_page.h"
#include "features/profile/utils/channel_texts.h"
#include "features/profile/widgets/profile_cell.h"
#include "server/domain.h"
#include "shared/widgets/line_icons.h"
#include "test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

using namespace lirune;

Q_DECLARE_METATYPE(lirune::LineIcon)

class ChannelProfileTest : public QObject, private test::ChatProfileRig {
    Q_OBJECT

    ChannelProfilePage *open(const QString &id, std::optional<QString> name = QStringLiteral("户外资讯")) {
        return pushPage(new ChannelProfilePage(id, name, std::nullopt, false));
    }
    bool loaded(ChannelProfilePage *page) {
        return ui().waitUntil([&] { return !page->detailsLoading(); });
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() { QVERIFY(startProfileUi()); }
    void cleanup() {
        ApiConfig::setShareLinkHost(QString());
        stopProfileUi();
    }

    void subscriberCount_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("9999") << qint64(9999) << "9999";
        QTest::newRow("10000") << qint64(10000) << "1.0万";
        QTest::newRow("12345") << qint64(12345) << "1.2万";
        QTest::newRow("15000") << qint64(15000) << "1.5万";
    }
    void subscriberCount() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(formatSubscriberCount(count), text);
    }

    // Host and user name, else the invite link, else nothing.
    void shareText_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QString>("text");
        QTest::newRow("host and name") << "l.example" << "outdoor" << "https://x/inv/1" << "l.example/outdoor";
        QTest::newRow("no host") << "" << "outdoor" << "https://x/inv/1" << "https://x/inv/1";
        QTest::newRow("no name") << "l.example" << "" << "https://x/inv/1" << "https://x/inv/1";
        QTest::newRow("nothing") << "l.example" << "" << "" << "";
    }
    void shareText() {
        QFETCH(QString, host);
        QFETCH(QString, username);
        QFETCH(QString, invite);
        QFETCH(QString, text);
        const QString id = makeChannel(1);
        testserver::Chat *c = server().store().chat(id);
        c->username = username;
        c->inviteLink = invite;
        ApiConfig::setShareLinkHost(host);
        ChannelProfilePage *page = open(id);
        QVERIFY(loaded(page));
        ui().settle();
        page->shareChannel();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(ui().messageBar(), QStringLiteral("链接已复制，可以分享给好友"));
        QCOMPARE(bool(ui().find(QStringLiteral("profileHandleCell"))), !username.isEmpty());
        // The info section leaves no unused placeholder behind without a parent.
        const QWidgetList all = QApplication::allWidgets();
        QVERIFY(std::none_of(all.begin(), all.end(), [](QWidget *w) {
            return !w->parent() && w->objectName() == QLatin1String("profileEmptyBox");
        }));
    }

    // What each role sees: more menu, administration rows and the subscribe section.
    void rowsByRole_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("approval");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("subscribers");
        QTest::addColumn<bool>("requests");
        QTest::addColumn<bool>("subscribe");
        QTest::newRow("visitor") << 0 << true << QStringList{} << false << false << true;
        QTest::newRow("subscriber") << 1 << true << QStringList{"取消订阅"} << false << false << false;
        QTest::newRow("admin, no approval") << 2 << false << QStringList{"编辑频道", "取消订阅"} << true << false << false;
        QTest::newRow("admin, approval") << 2 << true << QStringList{"编辑频道", "取消订阅"} << true << true << false;
    }
    void rowsByRole() {
        QFETCH(int, role);
        QFETCH(bool, approval);
        QFETCH(QStringList, menu);
        QFETCH(bool, subscribers);
        QFETCH(bool, requests);
        QFETCH(bool, subscribe);
        ChannelProfilePage *page = open(makeChannel(role, approval));
        QVERIFY(loaded(page));
        ui().settle();
        QCOMPARE(ui().find<QLabel>(QStringLiteral("profileSubtitle"))->text(), QString::number(role ? 3 : 2));
        QCOMPARE(bool(ui().find(QStringLiteral("profileMoreButton"))), !menu.isEmpty());
        QCOMPARE(bool(ui().find(QStringLiteral("channelSubscribersCell"))), subscribers);
        QCOMPARE(bool(ui().find(QStringLiteral("channelRequestsCell"))), requests);
        QCOMPARE(bool(ui().find(QStringLiteral("channelSubscribeCell"))), subscribe);
        if (role == 2 && approval) ui().screenshot(QStringLiteral("channel_profile_admin"));
        if (menu.isEmpty()) return;
        page->showMoreMenu();
        ui().settle();
        QCOMPARE(sheetLabels(), menu);
    }

    // A report is sent with the channel id and the chosen reason; only code 0
    // reads "举报已提交".
    void report_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("spam") << "垃圾信息" << "spam" << QByteArray() << "举报已提交";
        QTest::newRow("other, refused") << "其他" << "other"
                                        << QByteArray(R"({"code":429,"message":"今日举报次数已达上限","data":null})")
                                        << "今日举报次数已达上限";
    }
    void report() {
        QFETCH(QString, label);
        QFETCH(QString, reason);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, shown);
        const QString id = makeChannel(1);
        ChannelProfilePage *page = open(id);
        QVERIFY(loaded(page));
        if (!refusal.isEmpty()) server().failNext("POST", QStringLiteral("/report"), 200, refusal);
        page->showReportDialog();
        ui().settle();
        QCOMPARE(sheetLabels(), (QStringList{"垃圾信息", "虚假信息", "暴力内容", "色情内容", "其他"}));
        sheet()->tapItem(int(sheetLabels().indexOf(label)));
        // The reason sheet closes as the report goes.
        QVERIFY(ui().waitUntil([&] { return !sheet(); }));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        const auto r = server().lastRequest(QStringLiteral("/report"));
        QVERIFY(r);
        QCOMPARE(Json::parse(r->body.toStdString()),
                 (Json{{"target_id", id.toStdString()}, {"target_type", "channel"}, {"reason", reason.toStdString()},
                       {"description", ""}}));
    }

    // Subscribing without approval reloads the details and opens the chat.
    void subscribe() {
        const QString id = makeChannel(0);
        ChannelProfilePage *page = open(id);
        QVERIFY(loaded(page));
        (void)page->subscribeChannel();
        QVERIFY(ui().waitUntil([&] {
            return ui().router->currentLocation().startsWith(QStringLiteral("/chat/") + id);
        }));
        QVERIFY(server().store().chat(id)->member(rig().alice.id));
    }

    // A refused subscriber list is an empty one (a people icon over its
    // text); only a list that cannot be read says "加载失败", under an error icon.
    void subscriberListStates_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineIcon>("icon");
        QTest::newRow("refused") << QByteArray(R"({"code":403,"message":"无权限","data":null})") << "暂无订阅者"
                                 << LineIcon::people;
        QTest::newRow("unreadable") << QByteArray(R"({"code":0,"message":"","data":"members"})") << "加载失败"
                                    << LineIcon::error;
    }
    void subscriberListStates() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(LineIcon, icon);
        const QString id = makeChannel(2);
        server().failNext("GET", QStringLiteral("/chat/{chatId}/members"), 200, answer);
        auto *list = new SubscriberListPage(id);
        ui().nav->push(list, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return !list->emptyText().isEmpty(); }));
        QCOMPARE(list->emptyText(), text);
        QVERIFY(list->shown().isEmpty());
        ui().settle();
        auto *drawn = ui().find<QLabel>(QStringLiteral("subscriberListIcon"));
        QVERIFY(drawn && drawn->isVisible());
        const QPixmap expected = LineIcons::pixmap(icon, 48, QColor(0x8E, 0x8E, 0x93), drawn->devicePixelRatioF());
        QCOMPARE(drawn->pixmap().toImage(), expected.toImage());
    }

    // The details: a refusal holds no channel (the count 0); a failing server
    // is the error state, "频道" under the name and no subscribe section.
    void detailStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("refused") << 200 << QByteArray(R"({"code":403,"message":"无权限","data":null})") << "0";
        QTest::newRow("unreadable") << 200 << QByteArray(R"({"code":0,"message":"","data":[]})") << "频道";
        QTest::newRow("server failure") << 503 << QByteArray() << "频道";
    }
    void detailStates() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, subtitle);
        const QString id = makeChannel(0);
        // Every request for the details gets that answer, whoever asks first.
        server().failNext("GET", QStringLiteral("/chat/{chatId}"), status,
                          answer.isEmpty() ? std::nullopt : std::optional<QByteArray>(answer), 20);
        ChannelProfilePage *page = open(id);
        QVERIFY(loaded(page));
        ui().settle();
        QCOMPARE(ui().find<QLabel>(QStringLiteral("profileSubtitle"))->text(), subtitle);
        QCOMPARE(bool(ui().find(QStringLiteral("channelSubscribeCell"))), subtitle != QStringLiteral("频道"));
    }

    // The search keeps members whose nickname or user name holds the text,
    // in any letter case; clearing it shows everyone again.
    void subscriberSearch() {
        const QString id = makeChannel(2);
        const testserver::TestUser abc = server().createUser(QStringLiteral("abc_user"), QStringLiteral("secret123"),
                                                             QStringLiteral("Abc"));
        const testserver::TestUser xaby = server().createUser(QStringLiteral("xaby_1"), QStringLiteral("secret123"),
                                                              QStringLiteral("Zed"));
        server().store().addMember(*server().store().chat(id), abc.id, 1);
        server().store().addMember(*server().store().chat(id), xaby.id, 1);
        auto *list = new SubscriberListPage(id);
        ui().nav->push(list, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return list->shown().size() == 5; }));
        ui().screenshot(QStringLiteral("channel_subscribers"));
        list->searchField()->setText(QStringLiteral("AB"));
        QStringList names;
        for (const ChatMember &m : list->shown()) names << m.nickname;
        QCOMPARE(names, (QStringList{"Abc", "Zed"}));
        list->searchField()->setText(QStringLiteral("nobody"));
        QCOMPARE(list->emptyText(), QStringLiteral("未找到匹配的订阅者"));
        list->searchField()->clear();
        QCOMPARE(list->shown().size(), 5);
        list->openSubscriber(0);
        ui().settle();
        QVERIFY(ui().router->currentLocation().startsWith(QStringLiteral("/user/")));
    }
};

LIRUNE_TEST_MAIN(ChannelProfileTest)
#include "channel_profile_test.moc"
