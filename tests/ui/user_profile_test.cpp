// The user profile page against the test backend: what it loads and shows,
// its actions' requests and failure texts, the report page, sharing a
// contact card, ids in paths, and pages closed while their requests are out.
#include "core/json/json.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/providers/message_content_type.h"
#include "features/profile/pages/common_groups_page.h"
#include "features/profile/pages/report_page.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/profile/widgets/avatar_full_screen.h"
#include "features/profile/widgets/friend_selector_sheet.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "features/profile/widgets/profile_cell.h"
#include "moments_ui_rig.h"
#include "server/domain.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/avatar_widget.h"
#include "test_main.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <cmath>

using namespace lirune;

// Each slot and each data row gets its own MomentsUi from init(). The usual course is open(), then
// loaded(), then moving rig().sched forward for the page's delayed requests, and at the end
// answered() or the message bar for the outcome. Time on that scheduler passes by advance(), so a
// delayed request stays unsent until a test moves it.
class UserProfileTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::MomentsUi> _ui;
    // These three accessors go through _ui, which is empty before init() and after cleanup(), so
    // they may be used inside a running slot but not in initTestCase().
    test::MomentsUi &ui() { return *_ui; }
    testserver::TestServer &server() { return _ui->server(); }
    test::ChatListRig &rig() { return _ui->rig; }

    // Returns once the push has settled, which does not mean that the profile is there: callers
    // that read loaded data must wait with loaded() first. The last argument, false, makes it an
    // ordinary page on the stack; desktopMessageButtonOnlyClosesThePanel builds its page itself,
    // with a chat id and true.
    UserProfilePage *open(const QString &userId, const QString &name = QStringLiteral("Bob")) {
        auto *page = new UserProfilePage(userId, name, std::nullopt, std::nullopt, false);
        ui().nav->push(page, ui::PageKind::slide);
        ui().settle();
        return page;
    }
    // Tells that loading has ended, not that it brought a profile; idsInPathsAreEncoded waits here
    // with an id made of path characters. A timeout comes back as false, so the result belongs in
    // a QVERIFY.
    bool loaded(UserProfilePage *page) {
        return ui().waitUntil([&] { return !page->state().isLoading; });
    }
    // The label is looked up at each call instead of being kept, because the page may rebuild its
    // header between two checks. A profile page has to be open.
    QString presence() { return ui().find<QLabel>(QStringLiteral("profilePresence"))->text(); }
    // Waits until every logged request of `path` has been answered.
    bool answered(const QString &path, int count) {
        // A request is logged on arrival with status 0 and gets its status when the answer leaves.
        // So there are two waits: first until `count` requests are in, then until no entry of the
        // path has status 0. With an answer delayed by 300 ms, the first wait alone would let the
        // checks run before the late answer exists.
        return server().waitForRequests(path, count) && ui().waitUntil([&] {
                   for (const auto &r : server().requests(path))
                       if (r.status == 0) return false;
                   return true;
               });
    }

private Q_SLOTS:
    // Qt Test runs this once before the first slot; the message hook and the local database are
    // therefore shared by the whole run, unlike the state behind _ui.
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    // Runs before each slot and each data row. If start() fails, the QVERIFY here keeps the slot
    // from running on a half-built window.
    void init() {
        _ui = std::make_unique<test::MomentsUi>();
        QVERIFY(ui().start({900, 860}));
    }
    // Qt Test calls this also after a slot that returned early on a failed check, so pages and
    // requests left over from it do not reach the next one.
    void cleanup() { _ui.reset(); }

    // Loaded profile, presence, own page versus another user's, the delayed
    // requests, and screenshots.
    void showsTheLoadedProfile() {
        // The stored user is changed before open(), so the page's first request already brings
        // these values.
        testserver::User *bob = server().store().user(rig().bob.id);
        bob->bio = QStringLiteral("喜欢爬山");
        bob->nicknameColor = QStringLiteral("bg:3,name:2");
        // Without a last-seen time the page says 离线 (offline); the status frames further down then
        // have a text to change.
        bob->lastSeenUs = 0;
        // One group with both Alice and Bob in it makes the expected common-groups count exactly
        // 1. Its id is kept to recognise the chat opened from the list at the end.
        const QString group = server().createGroup(rig().alice.id, {rig().bob.id}, QStringLiteral("登山队"));
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        ui().settle();
        QCOMPARE(page->displayName(), QStringLiteral("Bob"));
        QCOMPARE(page->state().username, std::optional<QString>(QStringLiteral("bobby")));
        // The page was opened with the uuid, while loadedUserId holds the numeric id text, so this
        // value must have come out of the server's answer.
        QCOMPARE(page->state().loadedUserId, std::optional<QString>(rig().bob.idText()));
        QCOMPARE(presence(), QStringLiteral("离线"));
        QVERIFY(ui().find(QStringLiteral("profileMessageButton")));
        QVERIFY(ui().find(QStringLiteral("profileReportCell")));
        // Common groups 600 ms, counts 900 ms after the start (no private chat: none).
        QCOMPARE(server().requestCount(QStringLiteral("/user/{id}/common-groups")), 0);
        // The count of 0 just checked, with the profile already loaded, shows that the request
        // waits for the clock and does not simply follow the load.
        rig().sched->advance(UserProfilePage::kCommonGroupsDelayMs);
        QVERIFY(answered(QStringLiteral("/user/{id}/common-groups"), 1));
        QVERIFY(ui().waitUntil([&] { return page->state().commonGroups.size() == 1; }));
        // The clock now stands at 600 + 900 = 1500 ms, well past the 900 ms at which the counts
        // are due. The 0 below therefore means that the request was left out, not that it is still
        // to come.
        rig().sched->advance(UserProfilePage::kMediaCountsDelayMs);
        ui().settle();
        QCOMPARE(server().requestCount(QStringLiteral("/message/media/count")), 0);
        auto *groups = ui().find<ProfileCell>(QStringLiteral("profileCommonGroupsCell"));
        // The cell is searched again in each round of the wait, since a redraw may replace it and
        // leave the earlier pointer behind.
        QVERIFY(ui().waitUntil([&] {
            groups = ui().find<ProfileCell>(QStringLiteral("profileCommonGroupsCell"));
            return groups && groups->titleLine() == QStringLiteral("1 个 共同群组");
        }));
        // A user_status frame for this user turns the presence into a last-seen text.
        QVERIFY(rig().pushAndWait(Json{{"type", "user_status"}, {"user_id", rig().bob.idText().toStdString()},
                                       {"is_online", true}}));
        ui().settle();
        QCOMPARE(presence(), QStringLiteral("在线"));
        QVERIFY(rig().pushAndWait(Json{{"type", "user_status"}, {"user_id", rig().carol.uuid.toStdString()},
                                       {"is_online", false}}));
        ui().settle();
        QCOMPARE(presence(), QStringLiteral("在线")); // another user's frame changes nothing
        // This frame differs from the first in two ways: it names Bob by uuid instead of the
        // numeric id, and it has no is_online. The page has to match both forms of the id and to
        // read the missing flag as offline, which gives 刚刚在线 (online just now).
        QVERIFY(rig().pushAndWait(Json{{"type", "user_status"}, {"user_id", rig().bob.uuid.toStdString()}}));
        ui().settle();
        QCOMPARE(presence(), QStringLiteral("刚刚在线"));
        ui().screenshot(QStringLiteral("user_profile_bob"));
        page->showCommonGroups();
        ui().settle();
        auto *list = ui().top<CommonGroupsPage>();
        QVERIFY(list);
        ui().screenshot(QStringLiteral("user_profile_common_groups"));
        // Row 0 is the one common group, so the chat page that opens must carry the id returned by
        // createGroup().
        list->openGroup(0);
        ui().settle();
        auto *chat = ui().top<ChatDetailPage>();
        QVERIFY(chat);
        QCOMPARE(chat->chatId(), group);

        // The signed-in user's own uuid: "编辑", no buttons, no block row.
        ui().nav->pop();
        ui().settle();
        UserProfilePage *own = open(rig().alice.uuid, QStringLiteral("Alice"));
        QVERIFY(loaded(own));
        ui().settle();
        QVERIFY(own->isCurrentUser());
        QVERIFY(ui().find(QStringLiteral("profileEditButton")));
        // The absent widgets are searched under `own` and not in the whole window, because Bob's
        // page may still lie lower in the stack with a message button and a block row of its own.
        QVERIFY(!own->findChild<QWidget *>(QStringLiteral("profileMessageButton")));
        QVERIFY(!own->findChild<QWidget *>(QStringLiteral("profileBlockCell")));
        // ... and the numeric id shows a stranger.
        UserProfilePage *byId = open(rig().alice.idText(), QStringLiteral("Alice"));
        // No loaded() is needed here: whose page it is follows from the id passed in, and that is
        // compared with the uuid, so even Alice's own numeric id does not match.
        QVERIFY(!byId->isCurrentUser());
        QVERIFY(byId->findChild<QWidget *>(QStringLiteral("profileBlockCell")));
    }

    // Closing within 600 ms sends neither delayed request; a page closed while
    // its answers are out changes nothing and does not crash.
    void closedPageIgnoresLateAnswers() {
        // Both answers are held back for 300 ms so that the page is certain to be gone when they
        // come in.
        server().delayNext("GET", QStringLiteral("/user/{id}"), 300);
        server().delayNext("GET", QStringLiteral("/user/blocked"), 300);
        QPointer<UserProfilePage> page = open(rig().bob.uuid);
        // deleteLater() takes effect when settle() runs the event loop. The QPointer turning null
        // proves that the page was destroyed before the test starts waiting for the answers.
        page->deleteLater();
        ui().settle();
        QVERIFY(!page);
        QVERIFY(answered(QStringLiteral("/user/{id}"), 1));
        QVERIFY(answered(QStringLiteral("/user/blocked"), 1));
        // 2000 ms is past both delays, 600 and 900 ms, so a timer that had outlived the page would
        // have fired by now and would show in the two counts below.
        rig().sched->advance(2000);
        ui().settle();
        QCOMPARE(server().requestCount(QStringLiteral("/user/{id}/common-groups")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/message/media/count")), 0);

        // Block and report pages closed with their request out.
        UserProfilePage *second = open(rig().bob.uuid);
        QVERIFY(loaded(second));
        // blockUser() is started without waiting for it. Its POST stays out for 300 ms while the
        // report page opens on top of the profile.
        server().delayNext("POST", QStringLiteral("/user/blocked"), 300);
        (void)second->blockUser();
        second->showReportPage();
        ui().settle();
        auto *report = ui().top<ReportPage>();
        QVERIFY(report);
        report->selectReason(QStringLiteral("spam"));
        server().delayNext("POST", QStringLiteral("/report"), 300);
        (void)report->submitReport();
        // The first pop takes the report page, the second the profile under it, while the POST of
        // each is still unanswered.
        ui().nav->pop();
        ui().nav->pop();
        ui().settle();
        QVERIFY(answered(QStringLiteral("/report"), 1));
        // The second page's GETs joined the first page's, still in flight.
        QVERIFY(answered(QStringLiteral("/user/blocked"), 2));
        ui().settle();
        // A success or failure text from either closed page would stand here.
        QCOMPARE(ui().messageBar(), QString());
    }

    // A tap on the header avatar shows it at 280 px in the middle of the
    // window, over an 87 % black layer inside the window; it starts from the
    // header avatar, whose place stays empty (also when the page redraws)
    // until a tap anywhere has flown it back.
    void avatarFullScreen_data() {
        QTest::addColumn<bool>("onAvatar"); // the closing tap: on the big avatar, or beside it
        QTest::newRow("tap on the avatar") << true;
        QTest::newRow("tap beside it") << false;
    }
    void avatarFullScreen() {
        QFETCH(bool, onAvatar);
        server().store().user(rig().bob.id)->avatar = ui().picture(600, 600);
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        ui().settle();
        auto *small = page->findChild<AvatarWidget *>(QStringLiteral("profileAvatar"));
        QVERIFY(small && small->isVisible());
        const QRect smallRect(small->mapTo(small->window(), QPoint(0, 0)), small->size());
        // The point lies 30 px left of and above the header avatar, outside it, so its colour
        // comes from the page alone. The same point is read again once the black layer is up,
        // which makes the two colours comparable.
        const QColor before = ui().root->grab().toImage().pixelColor(smallRect.topLeft() - QPoint(30, 30));
        // The click goes to the avatar's parent, as that is the widget which takes the tap and
        // opens the view.
        QTest::mouseClick(small->parentWidget(), Qt::LeftButton, {}, small->rect().center());
        QPointer<AvatarFullScreen> full = ui().find<AvatarFullScreen>(QStringLiteral("avatarFullScreen"));
        QVERIFY(full);
        QVERIFY(!full->isWindow());
        QCOMPARE(full->window(), page->window());
        QCOMPARE(full->rect().size(), ui().root->size());
        // The clock has not moved since the tap, so this is the first frame of the flight.
        // Position and size must equal those of the header avatar, or the picture would jump at
        // the start.
        QCOMPARE(full->mapTo(full->window(), full->avatarRect().topLeft().toPoint()), smallRect.topLeft());
        QCOMPARE(full->avatarRect().size(), QSizeF(smallRect.size()));
        QVERIFY(!small->isVisible());

        // The extra 20 ms put the clock past the end of the transition, so what follows looks at
        // the view at rest and not at its last moving frame.
        rig().sched->advance(AvatarFullScreen::kTransitionMs + 20);
        ui().settle();
        AvatarWidget *big = full->avatar();
        QVERIFY(big->isVisible());
        QCOMPARE(big->size(), QSize(280, 280));
        QCOMPARE(big->geometry().center(), full->rect().center());
        QCOMPARE(big->spec().imageUrl, page->state().avatar.value_or(QString()));
        QCOMPARE(big->spec().colorId.value_or(QString()), rig().bob.uuid);
        QVERIFY(big->spec().nicknameColor.isEmpty());
        // The picture loads on its own time, apart from the transition; the screenshot below needs
        // it in place.
        QVERIFY(ui().waitUntil([&] { return big->showsPicture(); }));
        // 13 % of the page shows through.
        const QColor dimmed = ui().root->grab().toImage().pixelColor(smallRect.topLeft() - QPoint(30, 30));
        // An 87 % black layer leaves 13 % of each channel. A white page pixel of 255 becomes
        // 33.15, and the tolerance of 2 then accepts 32 to 35, which takes up the rounding in
        // painting.
        QVERIFY2(std::abs(dimmed.red() - before.red() * 0.13) <= 2 && std::abs(dimmed.green() - before.green() * 0.13) <= 2 &&
                     std::abs(dimmed.blue() - before.blue() * 0.13) <= 2,
                 qPrintable(dimmed.name() + QStringLiteral(" over ") + before.name()));
        ui().screenshot(QStringLiteral("user_profile_avatar_full_screen"));

        // The common groups arrive meanwhile: the redrawn header keeps the place empty.
        rig().sched->advance(UserProfilePage::kCommonGroupsDelayMs);
        QVERIFY(answered(QStringLiteral("/user/{id}/common-groups"), 1));
        ui().settle();
        // A redraw may put a new AvatarWidget in place of the one `small` points to. The header is
        // therefore searched again, and the widget found now has to be hidden too.
        auto *redrawn = page->findChild<AvatarWidget *>(QStringLiteral("profileAvatar"));
        QVERIFY(redrawn && !redrawn->isVisible());

        // (8, 8) is in the corner of the layer, far from the 280 px avatar in its middle, so the
        // two rows together cover a tap on the picture and one beside it.
        QTest::mouseClick(full, Qt::LeftButton, {}, onAvatar ? full->rect().center() : QPoint(8, 8));
        QVERIFY(full->isClosing());
        QVERIFY(!big->isVisible()); // flying back
        // The tap merely starts the way back: isClosing() is true at once, but the layer lives on
        // until the transition is over, when the QPointer must turn null and the header avatar
        // must be visible again.
        rig().sched->advance(AvatarFullScreen::kTransitionMs + 20);
        ui().settle();
        QVERIFY(!full);
        QCOMPARE(ui().nav->topPage(), page);
        redrawn = page->findChild<AvatarWidget *>(QStringLiteral("profileAvatar"));
        QVERIFY(redrawn && redrawn->isVisible());
    }

    // The refusals arrive with HTTP status 200 and a non-zero code in the body, so the page has to
    // look at the code. A refusal with a message shows that message, one with an empty message
    // shows the page's own text. In the refused rows `blocked` equals the state before the
    // attempt: a failed request must leave it alone.
    void blockAndUnblockTexts_data() {
        QTest::addColumn<bool>("unblock");
        QTest::addColumn<int>("status");       // 0: the real handler answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("blocked");     // afterwards
        QTest::newRow("block ok") << false << 0 << QByteArray() << "已屏蔽，对方将无法向你发送消息" << true;
        QTest::newRow("block refused") << false << 200 << QByteArray(R"({"code":4001,"message":"操作太频繁","data":null})")
                                       << "操作太频繁" << false;
        QTest::newRow("block refused, no text") << false << 200 << QByteArray(R"({"code":4001,"message":"","data":null})")
                                                << "屏蔽失败，请稍后重试" << false;
        QTest::newRow("unblock ok") << true << 0 << QByteArray() << "已解除屏蔽" << false;
        QTest::newRow("unblock refused, no text") << true << 200 << QByteArray(R"({"code":5,"message":"","data":null})")
                                                  << "解除屏蔽失败，请稍后重试" << true;
    }
    void blockAndUnblockTexts() {
        QFETCH(bool, unblock);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(bool, blocked);
        // The block is put into the store before open(), so the page finds it in its first look at
        // the block list.
        if (unblock) server().store().user(rig().alice.id)->blocked.push_back(rig().bob.id);
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        // The block list comes by a request of its own, so loaded() can return before isBlocked is
        // right. The wait matters in the unblock rows, where the value has to change from false to
        // true first.
        QVERIFY(ui().waitUntil([&] { return page->state().isBlocked == unblock; }));
        // Status 0 leaves the real handler in charge. Otherwise the next request with this method
        // and path gets the row's body, while other requests are answered as usual.
        if (status)
            server().failNext(unblock ? "DELETE" : "POST", unblock ? QStringLiteral("/user/blocked/{id}")
                                                                   : QStringLiteral("/user/blocked"),
                              status, body);
        if (unblock) page->showUnblockDialog();
        else page->showBlockDialog();
        ui().settle();
        auto *sheet = ui().find<ProfileActionSheet>(QStringLiteral("profileActionSheet"));
        QVERIFY(sheet);
        // The sheet offers a single entry, the confirmation, so tapItem(0) cannot hit anything
        // else.
        QCOMPARE(sheet->items().size(), 1);
        sheet->tapItem(0);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        QCOMPARE(page->state().isBlocked, blocked);
        const auto r = unblock ? server().lastRequest(QStringLiteral("/user/blocked/{id}"), "DELETE")
                               : server().lastRequest(QStringLiteral("/user/blocked"), "POST");
        QVERIFY(r);
        // Unblocking carries the uuid in the path, blocking carries it in a JSON body. The body is
        // compared byte for byte, so an added field would fail the row.
        if (unblock) QCOMPARE(r->apiPath, QStringLiteral("/user/blocked/") + rig().bob.uuid);
        else QCOMPARE(r->body, QByteArray("{\"user_id\":\"") + rig().bob.uuid.toUtf8() + "\"}");
    }

    // Ids from outside go into paths as one encoded segment.
    void idsInPathsAreEncoded() {
        // The id holds a slash and a question mark. Put into the path unencoded, "../chat/x?y"
        // would leave the user route and begin a query at the "?"; as one segment it becomes
        // "..%2Fchat%2Fx%3Fy".
        UserProfilePage *page = open(QStringLiteral("../chat/x?y"));
        QVERIFY(loaded(page));
        bool seen = false;
        // The prefix picks out the profile request, the comparison then checks its whole path. The
        // raw `path` is used, as the encoding has to be visible.
        for (const auto &r : server().requests())
            if (r.method == "GET" && r.path.startsWith(QLatin1String("/api/v1/user/..%2Fchat")))
                seen = r.path == QStringLiteral("/api/v1/user/..%2Fchat%2Fx%3Fy");
        QVERIFY(seen);
        rig().sched->advance(UserProfilePage::kCommonGroupsDelayMs);
        // Waiting for arrival is enough here: what counts is the path that was sent, whatever the
        // server answers.
        QVERIFY(server().waitForRequests(QStringLiteral("/user/{id}/common-groups"), 1));
        QCOMPARE(server().lastRequest(QStringLiteral("/user/{id}/common-groups"))->path,
                 QStringLiteral("/api/v1/user/..%2Fchat%2Fx%3Fy/common-groups"));
        (void)page->unblockUser();
        // unblockUser() is not awaited, so the log is polled until the DELETE with the encoded id
        // turns up.
        QVERIFY(ui().waitUntil([&] {
            for (const auto &r : server().requests())
                if (r.method == "DELETE" && r.path == QStringLiteral("/api/v1/user/blocked/..%2Fchat%2Fx%3Fy")) return true;
            return false;
        }));
    }

    // The rows are the three ways a submission can end: stopped on the page because no reason is
    // chosen, accepted with a description of blanks, which shows that the description is optional,
    // and refused by the server with its own text.
    void reportSubmission_data() {
        QTest::addColumn<QString>("reason");  // empty: none chosen
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("refusal"); // empty: accepted
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no reason") << QString() << "x" << QByteArray() << "请选择举报原因" << false;
        QTest::newRow("blanks only") << "harassment" << "   \n " << QByteArray() << "举报已提交，我们会尽快处理" << true;
        QTest::newRow("refused") << "spam" << " 广告 " << QByteArray(R"({"code":429,"message":"今日举报次数已达上限","data":null})")
                                 << "今日举报次数已达上限" << false;
    }
    void reportSubmission() {
        QFETCH(QString, reason);
        QFETCH(QString, typed);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, shown);
        QFETCH(bool, closes);
        UserProfilePage *page = open(rig().bob.uuid);
        page->showReportPage();
        ui().settle();
        auto *report = ui().top<ReportPage>();
        QVERIFY(report);
        if (!reason.isEmpty()) report->selectReason(reason);
        report->descriptionField()->setPlainText(typed);
        // The counter counts the text as typed, while the request carries it trimmed. " 广告 " shows
        // 4/500 and is sent as the 2 characters 广告; the row of blanks shows 5/500 and is sent as
        // an empty string.
        QCOMPARE(report->counterText(), QString::number(typed.size()) + QStringLiteral("/500"));
        if (!refusal.isEmpty()) server().failNext("POST", QStringLiteral("/report"), 200, refusal);
        ui().screenshot(QStringLiteral("user_report_page"));
        (void)report->submitReport();
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        // A missing reason must be caught before anything is sent, hence 0 requests in that row.
        QCOMPARE(server().requestCount(QStringLiteral("/report")), reason.isEmpty() ? 0 : 1);
        // An accepted report closes its page, which brings the profile back to the top; after a
        // missing reason or a refusal the report page stays open.
        QCOMPARE(ui().nav->topPage() == page, closes);
        if (reason.isEmpty()) return;
        const auto r = server().lastRequest(QStringLiteral("/report"));
        QCOMPARE(r->bodyKeys(), (QStringList{"target_id", "target_type", "reason", "description"}));
        const Json body = Json::parse(r->body.toStdString());
        QCOMPARE(QString::fromStdString(body["target_id"].get<std::string>()), rig().bob.uuid);
        QCOMPARE(QString::fromStdString(body["target_type"].get<std::string>()), QStringLiteral("user"));
        QCOMPARE(QString::fromStdString(body["reason"].get<std::string>()), reason);
        QCOMPARE(QString::fromStdString(body["description"].get<std::string>()), typed.trimmed());
        // `report` is used again only where the page has stayed open, since an accepted report may
        // already have been deleted. The submitting state must have ended, or a second attempt
        // would be held up.
        if (!closes) QVERIFY(!report->isSubmitting());
    }

    void reportDescriptionStopsAt500() {
        auto *report = new ReportPage(QStringLiteral("7"), QStringLiteral("user"), QStringLiteral("Bob"));
        ui().nav->push(report, ui::PageKind::slide);
        ui().settle();
        // The filler is a character that takes three bytes in UTF-8. A limit counted in bytes
        // would stop after 166 of them; keeping 500 shows that characters are counted.
        report->descriptionField()->setPlainText(QString(520, QChar(0x4E2D)));
        QCOMPARE(report->descriptionField()->toPlainText().size(), ReportPage::kMaxDescription);
        QCOMPARE(report->counterText(), QStringLiteral("500/500"));
    }

    // A change of the chat list while the friend list is scrolled keeps the
    // friends in view where they are, so a tap lands on the friend aimed at.
    void friendListKeepsItsPlace() {
        // Thirty friends make the list long enough to be scrolled by 300; the padded numbers run
        // from friend00 to friend29.
        for (int i = 0; i < 30; ++i) {
            const auto friendUser = server().createUser(QStringLiteral("friend%1").arg(i, 2, 10, QLatin1Char('0')));
            server().addContact(rig().alice.id, friendUser.id);
        }
        const QString carolChat = server().createPrivateChat(rig().alice.id, rig().carol.id);
        rig().pastThrottle();
        // The friends and Carol's chat were created on the server, so contacts and chats are both
        // loaded into the client's providers before the sheet opens.
        QCoro::waitFor(rig().c->read(contactListProvider)->loadFromServer());
        auto chats = rig().c->read(chatListProvider);
        QCoro::waitFor(chats->refresh());
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        page->sendContactCard();
        ui().settle();
        auto *selector = ui().find<FriendSelectorSheet>(QStringLiteral("friendSelectorSheet"));
        QVERIFY(selector);
        QVERIFY(selector->items().size() >= 30);
        QScrollBar *bar = selector->list()->verticalScrollBar();
        // Without this check a short list would cut setValue(300) down to its own maximum, and the
        // test would say little about a scrolled list.
        QVERIFY(bar->maximum() > 300);
        bar->setValue(300);
        ui().settle();
        // Gives the id of the friend at the top edge of the view, or an empty string when no valid
        // row is there.
        const auto friendAtTop = [&] {
            const int row = selector->list()->rowAt(QPoint(100, 0)); // the row at the top edge
            return row >= 0 && row < selector->items().size() ? selector->items()[row].id : QString();
        };
        const QString shown = friendAtTop();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown != selector->items().first().id);
        chats->updateLastMessage(carolChat, QStringLiteral("在吗"), MessageContentType::text);
        ui().settle();
        // Both checks are needed: with an unchanged scroll value but a new order of rows, a
        // different friend would stand under the pointer.
        QCOMPARE(friendAtTop(), shown);
        QCOMPARE(bar->value(), 300);
    }

    // The card goes to the server in two requests, in order, into the private
    // chat with the chosen friend; no local list changes.
    void sharedCardLandsInTheFriendsChat() {
        server().addContact(rig().alice.id, rig().carol.id);
        rig().pastThrottle();
        QCoro::waitFor(rig().c->read(contactListProvider)->loadFromServer());
        testserver::User *bob = server().store().user(rig().bob.id);
        // The avatar is stored as a path on the server. The card has to carry it with the server's
        // origin in front, which is checked on the stored message below.
        bob->avatar = QStringLiteral("/uploads/bob.jpg");
        bob->bio = QStringLiteral("你好");
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        QCOMPARE(page->shareText(), QStringLiteral("Bob\n@bobby\n你好"));
        page->sendContactCard();
        ui().settle();
        auto *selector = ui().find<FriendSelectorSheet>(QStringLiteral("friendSelectorSheet"));
        QVERIFY(selector);
        QCOMPARE(selector->items().size(), 1);
        QCOMPARE(selector->items()[0].id, rig().carol.uuid);
        ui().screenshot(QStringLiteral("user_profile_friend_selector"));
        const ChatListState before = rig().state();
        // Pushes to Alice are held back from here on, so a change in her chat lists could come
        // from nothing but the page's own actions. The log is cleared as well, leaving just the
        // requests of the sharing.
        server().holdPushes(rig().alice.id);
        server().clearRequests();
        selector->choose(0);
        QVERIFY(ui().waitUntil([&] {
            return ui().messageBar() == QStringLiteral("已将 Bob 的名片发送给 Carol");
        }));
        QStringList paths;
        for (const auto &r : server().requests())
            if (r.method == "POST") paths << r.apiPath;
        QCOMPARE(paths, (QStringList{"/chat/create", "/message/send"}));
        // This serves as a lookup: the pair already has a private chat by now, and its id comes
        // back. A card sent to some other chat would be missing from it.
        const QString chat = server().createPrivateChat(rig().alice.id, rig().carol.id);
        const testserver::Chat *c = server().store().chat(chat);
        QVERIFY(c && !c->messages.empty());
        const testserver::Message &m = c->messages.back();
        QCOMPARE(m.type, 10);
        const Json &card = m.content["contact"];
        // The card names Bob by his numeric id, although the page was opened with his uuid.
        QCOMPARE(QString::fromStdString(card["user_id"].get<std::string>()), rig().bob.idText());
        QCOMPARE(QString::fromStdString(card["avatar"].get<std::string>()), server().origin() + "/uploads/bob.jpg");
        QCOMPARE(server().lastRequest(QStringLiteral("/message/send"))->bodyKeys(), (QStringList{"chat_id", "type", "content"}));
        QCOMPARE(rig().state().regularChats.size(), before.regularChats.size());
        QCOMPARE(rig().state().pinnedChats.size(), before.pinnedChats.size());
        server().releasePushes(rig().alice.id);
    }

    void refusedChatSendsNoCard() {
        UserProfilePage *page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        server().failNext("POST", QStringLiteral("/chat/create"), 200,
                          QByteArray(R"({"code":403,"message":"对方拒绝陌生人消息","data":null})"));
        // sendCardTo() is called directly, without the friend sheet. The server refuses the chat,
        // which is the first of the two requests, so the second must not follow and the server's
        // text is shown.
        server().clearRequests();
        (void)page->sendCardTo(rig().carol.uuid, QStringLiteral("Carol"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("对方拒绝陌生人消息"); }));
        QCOMPARE(server().requestCount(QStringLiteral("/message/send")), 0);
    }

    // The friend was chosen: a page closed while the chat is being created
    // still sends the card to that chat, and shows nothing.
    void cardSentAfterThePageClosed() {
        QPointer<UserProfilePage> page = open(rig().bob.uuid);
        QVERIFY(loaded(page));
        // The 300 ms leave time for the pop while the creation of the chat is still unanswered.
        server().delayNext("POST", QStringLiteral("/chat/create"), 300);
        server().clearRequests();
        (void)page->sendCardTo(rig().carol.uuid, QStringLiteral("Carol"));
        QVERIFY(ui().nav->pop());
        QVERIFY(ui().waitUntil([&] { return !page; }));
        // The page is already destroyed when the second request goes out. What the sending still
        // needs after the first answer can therefore not be read from the page.
        QVERIFY(answered(QStringLiteral("/message/send"), 1));
        const QString chat = server().createPrivateChat(rig().alice.id, rig().carol.id);
        const Json sent = Json::parse(server().lastRequest(QStringLiteral("/message/send"))->body.toStdString());
        QCOMPARE(QString::fromStdString(sent["chat_id"].get<std::string>()), chat);
        const testserver::Chat *c = server().store().chat(chat);
        QVERIFY(c && !c->messages.empty());
        QCOMPARE(c->messages.back().type, 10);
        ui().settle();
        QCOMPARE(ui().messageBar(), QString());
    }

    // As a panel opened from a chat, the message button only closes the panel.
    void desktopMessageButtonOnlyClosesThePanel() {
        auto &c = *rig().c;
        desktop::openPanel(c, DesktopProfileInfo{DesktopPanelType::user, rig().bob.uuid, QStringLiteral("Bob"),
                                                 std::nullopt, QStringLiteral("chat-1")});
        // The page gets the same chat id as the panel state, and true as its last argument, which
        // makes it the panel's page.
        auto *page = new UserProfilePage(rig().bob.uuid, QStringLiteral("Bob"), std::nullopt, QStringLiteral("chat-1"), true);
        ui().nav->push(page, ui::PageKind::slide);
        ui().settle();
        server().clearRequests();
        // startChat() is awaited to its end, so the absent request below is final and not just
        // late.
        QCoro::waitFor(page->startChat());
        QCOMPARE(c.read(desktopProfileProvider)->value().type, DesktopPanelType::none);
        QCOMPARE(server().requestCount(QStringLiteral("/chat/create")), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the code moc generates for it has to be
// included after the definition; without it the program would not link.
LIRUNE_TEST_MAIN(UserProfileTest)
#include "user_profile_test.moc"
