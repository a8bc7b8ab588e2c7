// The group profile page against the test backend: which rows and menus each
// role sees, member administration (role, mute, unmute, removal) with its
// requests and texts, joining, dissolving, and the join requests page with
// its review-then-reload cycle and failure texts.
#include "chat_profile_rig.h"
#include "core/json/json.h"
#include "core/router/app_router.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/join_requests_page.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/add_member_sheet.h"
#include "features/profile/widgets/member_cell.h"
#include "server/domain.h"
#include "mouse_drag.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>

using namespace lirune;

// Runs the page and its sub-pages in a real UI with a fake clock. A test normally writes a group
// into the test server's store, opens a page on it, and acts through taps, sheets or direct calls.
// It then compares the message bar, the recorded request and the store. Order matters throughout:
// store edits and prepared failures have to be in place before the request that should meet them,
// and loaded() has to pass before member rows are tapped. Since replies come later, outcomes are
// polled for and request counts are compared with a number taken beforehand.
class GroupProfileTest : public QObject, private test::ChatProfileRig {
    Q_OBJECT

    // A group owned by bob with alice (at `aliceRole`; 0 leaves her out) and carol.
    QString makeGroup(int aliceRole, bool joinApproval = false) {
        const QString id = server().createGroup(rig().bob.id, {rig().carol.id}, QStringLiteral("登山队"));
        // The chat is edited in the store itself, without any request from the client. The page
        // sees these values only through its own loads, so the group has to be complete before
        // open() is called.
        testserver::Chat *c = server().store().chat(id);
        c->joinApproval = joinApproval;
        c->isPublic = true;
        c->description = QStringLiteral("周末一起爬山");
        // Role 0 stands for a visitor, who has no member entry at all. Adding alice with role 0
        // would still put her on the list and spoil the member count that rowsByRole expects.
        if (aliceRole > 0) server().store().addMember(*c, rig().alice.id, aliceRole);
        return id;
    }
    // Returns without waiting for the page's loads. A test that needs member rows calls loaded()
    // next; tests with prepared failures wait on conditions of their own.
    GroupProfilePage *open(const QString &groupId, std::optional<QString> name = QStringLiteral("登山队")) {
        return pushPage(new GroupProfilePage(groupId, name, std::nullopt, false));
    }
    // Details and members are separate loads that may end in either order, so both are awaited.
    // This suits only groups whose list arrives with at least one member: with a refused or
    // unreadable list the first cell never appears and the wait fails.
    bool loaded(GroupProfilePage *page) {
        return ui().waitUntil([&] {
            return !page->detailsLoading() && ui().find<QWidget>(QStringLiteral("groupMemberCell_0"));
        });
    }
    // Lets the message bar shown now go, so the next one shows.
    void passMessage() {
        // The pause runs on the rig's scheduler, so no real time is spent. Without it a later wait
        // could still be looking at the previous text.
        rig().sched->advance(5000);
        ui().settle();
    }
    bool answered(const QString &path, int count) {
        // A request that has reached the server keeps status 0 until it is answered, so arrival
        // alone proves little. A single entry still at 0 keeps the wait going, which makes it
        // sound to read the store afterwards.
        return server().waitForRequests(path, count) && ui().waitUntil([&] {
                   for (const auto &r : server().requests(path))
                       if (r.status == 0) return false;
                   return true;
               });
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    // Qt Test calls this before each data row as well as before each plain test. If the UI fails
    // to start, the QVERIFY fails and the test body is skipped instead of running on a half-built
    // rig.
    void init() { QVERIFY(startProfileUi()); }
    void cleanup() { stopProfileUi(); }

    // The sheet on a member's row for each viewer and member role.
    void memberActionItems_data() {
        // Roles are numbers: 3 is the owner, 2 an administrator, 1 a plain member. Muting and
        // removal are offered only towards a lower role, so 2 on 1 gets them while 2 on 2 does
        // not. The entry that changes a role also needs viewer 3.
        QTest::addColumn<int>("viewer");
        QTest::addColumn<int>("member");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("items");
        const QString view = QStringLiteral("查看资料");
        QTest::newRow("owner on admin") << 3 << 2 << false << QStringList{view, "取消管理员", "禁言", "移出群组"};
        QTest::newRow("owner on muted member") << 3 << 1 << true << QStringList{view, "设为管理员", "解除禁言", "移出群组"};
        QTest::newRow("owner on own row") << 3 << 3 << false << QStringList{view};
        QTest::newRow("admin on owner") << 2 << 3 << false << QStringList{view};
        QTest::newRow("admin on admin") << 2 << 2 << false << QStringList{view};
        QTest::newRow("admin on member") << 2 << 1 << false << QStringList{view, "禁言", "移出群组"};
        // Role 0 on a listed member ranks below an administrator just as 1 does, so the same two
        // actions appear. The muted flag changes only the wording of the mute entry.
        QTest::newRow("admin on role 0") << 2 << 0 << true << QStringList{view, "解除禁言", "移出群组"};
    }
    void memberActionItems() {
        QFETCH(int, viewer);
        QFETCH(int, member);
        QFETCH(bool, muted);
        QFETCH(QStringList, items);
        // Whole lists are compared, so the order of the entries counts as well as their presence.
        // The function needs no page, only the three values.
        QCOMPARE(memberActionLabels(viewer, member, muted), items);
    }

    // What each role sees on the page: more button and its menu, the
    // administrator rows, the join section, and what a member tap does.
    void rowsByRole_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("approval");
        QTest::addColumn<QStringList>("menu"); // empty: no more button
        QTest::addColumn<bool>("addRow");
        QTest::addColumn<bool>("requestsRow");
        QTest::addColumn<bool>("joinSection");
        QTest::newRow("visitor") << 0 << true << QStringList{} << false << false << true;
        QTest::newRow("member") << 1 << true << QStringList{"退出群组"} << false << false << false;
        // This row and the next differ only in the approval setting, which ties the requests row
        // to that setting and not to the administrator role alone.
        QTest::newRow("admin, no approval") << 2 << false << QStringList{"编辑群组", "退出群组"} << true << false << false;
        QTest::newRow("admin, approval") << 2 << true << QStringList{"编辑群组", "退出群组"} << true << true << false;
    }
    void rowsByRole() {
        QFETCH(int, role);
        QFETCH(bool, approval);
        QFETCH(QStringList, menu);
        QFETCH(bool, addRow);
        QFETCH(bool, requestsRow);
        QFETCH(bool, joinSection);
        GroupProfilePage *page = open(makeGroup(role, approval));
        QVERIFY(loaded(page));
        ui().settle();
        QCOMPARE(page->myRole(), role);
        // Bob and carol make two members; alice is the third for any role but 0.
        QCOMPARE(ui().find<QLabel>(QStringLiteral("profileSubtitle"))->text(),
                 QString::number(role ? 3 : 2) + QStringLiteral(" 位成员"));
        QCOMPARE(bool(ui().find(QStringLiteral("profileMoreButton"))), !menu.isEmpty());
        QCOMPARE(bool(ui().find(QStringLiteral("groupAddMemberCell"))), addRow);
        QCOMPARE(bool(ui().find(QStringLiteral("groupJoinRequestsCell"))), requestsRow);
        QCOMPARE(bool(ui().find(QStringLiteral("groupJoinCell"))), joinSection);
        if (!menu.isEmpty()) {
            page->showMoreMenu();
            ui().settle();
            QCOMPARE(sheetLabels(), menu);
            // Index -1 dismisses the sheet without choosing an entry. It must be gone before the
            // member tap below: a plain member also has a menu, and that case goes on to assert
            // that no sheet is open.
            sheet()->tapItem(-1);
            ui().settle();
        }
        // Taken for the row that shows both administrator rows, and before the tap, which would
        // cover the page with a sheet.
        if (role == 2 && approval) ui().screenshot(QStringLiteral("group_profile_admin"));
        // Below administrator a tap opens the member's profile; from it on, the sheet.
        memberRow(rig().carol.uuid)->tap();
        ui().settle();
        if (role >= 2) {
            QCOMPARE(sheetLabels(), (QStringList{"查看资料", "禁言", "移出群组"}));
        } else {
            QVERIFY(!sheet());
            // Only the beginning of the location is compared, up to where the value of the name
            // parameter starts, so the test does not depend on how the name is encoded.
            QVERIFY(ui().router->currentLocation().startsWith(QStringLiteral("/user/") + rig().carol.uuid +
                                                              QStringLiteral("?name=")));
        }
    }

    // The members box: a refused list is an empty one (the heading counts 0);
    // a list that cannot be read says "加载失败" and the heading no number.
    void memberListStates_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("count"); // empty: no number
        QTest::addColumn<bool>("failed");
        QTest::newRow("refused") << QByteArray(R"({"code":403,"message":"无权限","data":null})") << "0" << false;
        QTest::newRow("an object, not a list") << QByteArray(R"({"code":0,"message":"","data":{"list":[]}})") << "" << true;
        QTest::newRow("a text, not a list") << QByteArray(R"({"code":0,"message":"","data":"members"})") << "" << true;
    }
    void memberListStates() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, count);
        QFETCH(bool, failed);
        const QString id = makeGroup(1);
        // Only the members path is given the bad answer, and before the page opens, so that its
        // first load receives it. The details request is served normally, which is why the
        // subtitle can still say three members at the end.
        server().failNext("GET", QStringLiteral("/chat/{chatId}/members"), 200, answer);
        GroupProfilePage *page = open(id);
        QVERIFY(ui().waitUntil([&] {
            // loaded() cannot be used here because none of these answers yields a cell. Either the
            // failure label or the count label marks the end of the members load.
            return !page->detailsLoading() &&
                   (ui().find<QWidget>(QStringLiteral("groupMembersFailed")) || ui().find<QLabel>(QStringLiteral("groupMembersCount")));
        }));
        auto *number = ui().find<QLabel>(QStringLiteral("groupMembersCount"));
        // A missing label gives a null QString, which compares equal to the empty text in the
        // data. An empty count therefore passes when there is no label, while the refused row
        // needs a label reading 0.
        QCOMPARE(number ? number->text() : QString(), count);
        auto *failure = ui().find<QLabel>(QStringLiteral("groupMembersFailed"));
        QCOMPARE(bool(failure), failed);
        if (failure) QCOMPARE(failure->text(), QStringLiteral("加载失败"));
        QVERIFY(!ui().find<QWidget>(QStringLiteral("groupMemberCell_0")));
        QVERIFY(!ui().find<QWidget>(QStringLiteral("groupMembersLoading")));
        // The details loaded as usual.
        QCOMPARE(ui().find<QLabel>(QStringLiteral("profileSubtitle"))->text(), QStringLiteral("3 位成员"));
    }

    // The details: a refusal holds no chat (the count 0, the join section);
    // an unreadable answer or a failing server is the error
    // state: "群组" under the name, no more button, no member rows.
    void detailStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("refused") << 200 << QByteArray(R"({"code":403,"message":"无权限","data":null})") << "0 位成员";
        // A 404 without a prepared body counts as a refusal, whereas the 502 below counts as a
        // failure. The two 200 rows that end in the error state show that the body decides as
        // well: one holds a text where the chat should be, the other is not JSON.
        QTest::newRow("refused by status") << 404 << QByteArray() << "0 位成员";
        QTest::newRow("unreadable chat") << 200 << QByteArray(R"({"code":0,"message":"","data":"chat"})") << "群组";
        QTest::newRow("not an envelope") << 200 << QByteArray("<html>busy</html>") << "群组";
        QTest::newRow("server failure") << 502 << QByteArray() << "群组";
    }
    void detailStates() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, subtitle);
        const QString id = makeGroup(2);
        // Every try of the request gets the same answer (transport failures are tried again).
        server().failNext("GET", QStringLiteral("/chat/{chatId}"), status,
                          answer.isEmpty() ? std::nullopt : std::optional<QByteArray>(answer), 20);
        GroupProfilePage *page = open(id);
        // The tries after a transport failure wait out pauses of the (fake) clock.
        QVERIFY(ui().waitUntil([&] {
            // The clock is moved inside the polled condition because a pause can only be scheduled
            // once the try before it has failed. One large step before the wait could come too
            // early and leave a later pause standing.
            rig().sched->advance(1000);
            return !page->detailsLoading();
        }));
        ui().settle();
        QCOMPARE(ui().find<QLabel>(QStringLiteral("profileSubtitle"))->text(), subtitle);
        // The expected subtitle also tells the two outcomes apart: the plain word stands for the
        // error state, a member count for a refusal.
        const bool failed = subtitle == QStringLiteral("群组");
        QCOMPARE(page->detailsFailed(), failed);
        // Alice is an administrator in this group and would normally have the button. It is
        // missing because there are no details to take her role from, even in the refused rows
        // where the members do load.
        QVERIFY(!ui().find(QStringLiteral("profileMoreButton")));
        // In the error state no rows may be shown. After a refusal they still come, but from their
        // own request and perhaps later than the details, so the other branch waits for them.
        if (failed) QVERIFY(!ui().find<QWidget>(QStringLiteral("groupMemberCell_0")));
        else QVERIFY(ui().waitUntil([&] { return ui().find<QWidget>(QStringLiteral("groupMemberCell_0")); }));
    }

    // Pulling the list of requests down at its top loads it again, by a drag
    // or by the wheel.
    void joinRequestsPullReloads_data() {
        QTest::addColumn<bool>("wheel");
        QTest::newRow("drag") << false;
        QTest::newRow("wheel") << true;
    }
    void joinRequestsPullReloads() {
        QFETCH(bool, wheel);
        const QString id = makeGroup(2, true);
        const testserver::TestUser fay = server().createUser(QStringLiteral("fay_z"));
        addJoinRequest(id, fay.id, 0);
        auto *requests = new JoinRequestsPage(id, JoinRequestsPage::Form::group);
        ui().nav->push(requests, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading() && requests->requests().size() == 1; }));
        ui().settle();
        const QString path = QStringLiteral("/chat/{chatId}/join-requests");
        // Taken once the first load is over, so the checks below count only what the pull causes,
        // however many requests opening the page took.
        const int loads = server().requestCount(path);
        auto *list = ui().find<QScrollArea>(QStringLiteral("joinRequestsList"));
        QVERIFY(list);
        QWidget *viewport = list->viewport();
        if (wheel) {
            // A notch is 120 units of angle, so three upward notches make 360. Together they must
            // cause one reload, not three, as the exact count at the end of the test checks.
            for (int notch = 0; notch < 3; ++notch) {
                QWheelEvent w(QPointF(100, 40), viewport->mapToGlobal(QPointF(100, 40)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(viewport, &w);
            }
        } else {
            // Pulls 240 px down, from y 10 to y 250, while the list with its single card stands at
            // the top.
            test::dragWith(viewport, QPoint(100, 10), QPoint(100, 250));
        }
        // The request is awaited first because the page is already idle with one entry before the
        // reload begins. The wait for an idle page alone would pass at once and prove nothing.
        QVERIFY(server().waitForRequests(path, loads + 1));
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading() && requests->requests().size() == 1; }));
        ui().settle();
        QVERIFY(ui().find(QStringLiteral("joinRequestCard_0")));
        QCOMPARE(server().requestCount(path), loads + 1);
    }

    // Making and revoking an administrator send the list's scale (2 and 1)
    // and reload the member list; a refusal shows the server's text in red
    // and reloads nothing.
    void roleChange_data() {
        QTest::addColumn<int>("carolRole");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("make admin") << 1 << "设为管理员" << 2 << QByteArray() << "已设为管理员";
        QTest::newRow("revoke admin") << 2 << "取消管理员" << 1 << QByteArray() << "已设为普通成员";
        QTest::newRow("refused") << 1 << "设为管理员" << 2
                                 << QByteArray(R"({"code":4003,"message":"管理员已达上限","data":null})") << "管理员已达上限";
    }
    void roleChange() {
        QFETCH(int, carolRole);
        QFETCH(QString, item);
        QFETCH(int, sent);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, shown);
        const QString id = makeGroup(0);
        testserver::Chat *c = server().store().chat(id);
        // makeGroup leaves bob as the owner, but the entry that changes a role is offered to the
        // owner only. Bob therefore steps down to 1 and alice joins as 3, all before the page
        // opens so that its first load has these roles.
        c->member(rig().bob.id)->role = 1;
        server().store().addMember(*c, rig().alice.id, 3);
        c->member(rig().carol.id)->role = carolRole;
        GroupProfilePage *page = open(id);
        QVERIFY(loaded(page));
        // The method is named because the same path also takes the POST that adds members; only
        // list loads matter here.
        const int memberLoads = server().requestCount(QStringLiteral("/chat/{chatId}/members"), "GET");
        if (!refusal.isEmpty()) server().failNext("PUT", QStringLiteral("/chat/{chatId}/members/{userId}/role"), 200, refusal);
        memberRow(rig().carol.uuid)->tap();
        ui().settle();
        tapSheet(item);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        const auto r = server().lastRequest(QStringLiteral("/chat/{chatId}/members/{userId}/role"), "PUT");
        QVERIFY(r);
        // The API names the member by uuid, while the store is searched by the user's id. The two
        // are not interchangeable in these checks.
        QCOMPARE(r->apiPath, QStringLiteral("/chat/") + id + QStringLiteral("/members/") + rig().carol.uuid +
                                 QStringLiteral("/role"));
        // The whole body is compared, so an additional field would fail the test as much as a
        // wrong role.
        QCOMPARE(Json::parse(r->body.toStdString()), (Json{{"role", sent}}));
        if (refusal.isEmpty()) {
            QCOMPARE(c->member(rig().carol.id)->role, sent);
            // The store changes before the page has read the list again, so the row has to be
            // waited for. It is looked up afresh at each poll, and may be null, because a reload
            // can replace the row widgets.
            QVERIFY(ui().waitUntil([&] {
                MemberCell *row = memberRow(rig().carol.uuid);
                return row && row->member().role == sent;
            }));
        } else {
            // Settling gives a mistaken reload the chance to go out before the count is compared
            // with the one taken earlier.
            ui().settle();
            QCOMPARE(c->member(rig().carol.id)->role, carolRole);
            QCOMPARE(server().requestCount(QStringLiteral("/chat/{chatId}/members"), "GET"), memberLoads);
        }
    }

    // Muting for a week sends 10080 minutes and says "7天"; unmuting follows;
    // a refused mute shows the server's text and reloads nothing.
    void muteAndUnmute() {
        GroupProfilePage *page = open(makeGroup(2));
        QVERIFY(loaded(page));
        memberRow(rig().carol.uuid)->tap();
        ui().settle();
        tapSheet(QStringLiteral("禁言"));
        // Muting takes two sheets: the member's actions first, then the length of the mute.
        QCOMPARE(sheetLabels(), (QStringList{"10分钟", "1小时", "1天", "1周", "永久禁言"}));
        tapSheet(QStringLiteral("1周"));
        // The message uses the nickname and falls back to the username when there is none, so the
        // expected text is built by the same rule.
        const QString carol = rig().carol.nickname.isEmpty() ? rig().carol.username : rig().carol.nickname;
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已禁言 ") + carol + QStringLiteral(" 7天"); }));
        auto r = server().lastRequest(QStringLiteral("/chat/{chatId}/mute"), "POST");
        // The duration is in minutes: 7 × 24 × 60 = 10080. Here the member is named by uuid in the
        // body, not in the path as for a role change.
        QCOMPARE(Json::parse(r->body.toStdString()),
                 (Json{{"user_id", rig().carol.uuid.toStdString()}, {"duration", 10080}}));
        QVERIFY(ui().waitUntil([&] {
            MemberCell *row = memberRow(rig().carol.uuid);
            return row && row->member().isMuted;
        }));
        ui().screenshot(QStringLiteral("group_profile_muted_member"));
        passMessage();
        memberRow(rig().carol.uuid)->tap();
        ui().settle();
        QCOMPARE(sheetLabels(), (QStringList{"查看资料", "解除禁言", "移出群组"}));
        tapSheet(QStringLiteral("解除禁言"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已解除 ") + carol + QStringLiteral(" 的禁言"); }));
        QVERIFY(ui().waitUntil([&] {
            MemberCell *row = memberRow(rig().carol.uuid);
            return row && !row->member().isMuted;
        }));
        passMessage();
        const int loads = server().requestCount(QStringLiteral("/chat/{chatId}/members"), "GET");
        // Prepared only after the first mute has gone through, since that request would otherwise
        // have used up the refusal. The call below skips the sheets and drops its task; the
        // message bar shows when the answer is in.
        server().failNext("POST", QStringLiteral("/chat/{chatId}/mute"), 200,
                          QByteArray(R"({"code":403,"message":"不能禁言该成员","data":null})"));
        (void)page->muteMember(memberRow(rig().carol.uuid)->member(), 0);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("不能禁言该成员"); }));
        QCOMPARE(Json::parse(server().lastRequest(QStringLiteral("/chat/{chatId}/mute"), "POST")->body.toStdString())["duration"], 0);
        ui().settle();
        QCOMPARE(server().requestCount(QStringLiteral("/chat/{chatId}/members"), "GET"), loads);
    }

    // Removal asks first: cancelling sends nothing, confirming removes and
    // reloads the list and the details.
    void removeAsksFirst() {
        const QString id = makeGroup(2);
        GroupProfilePage *page = open(id);
        QVERIFY(loaded(page));
        // Cancelling comes first because it has to leave carol's row in place: the second pass
        // taps the same row again and would find nothing if the first had removed her.
        for (bool confirm : {false, true}) {
            memberRow(rig().carol.uuid)->tap();
            ui().settle();
            tapSheet(QStringLiteral("移出群组"));
            QWidget *dialog = nullptr;
            // The assignment inside the condition is intended: the dialog found by the successful
            // poll is the one whose button is clicked, so each pass works on its own dialog.
            QVERIFY(ui().waitUntil([&] { return (dialog = ui().find(QStringLiteral("confirmDialog"))); }));
            QTest::mouseClick(dialog->findChild<QPushButton *>(confirm ? QStringLiteral("confirmButton")
                                                                       : QStringLiteral("cancelButton")),
                              Qt::LeftButton);
            ui().settle();
        }
        QVERIFY(answered(QStringLiteral("/chat/{chatId}/members/{userId}"), 1));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar().startsWith(QStringLiteral("已将「")); }));
        QVERIFY(!server().store().chat(id)->member(rig().carol.id));
        // The row goes with the list's reload and the count falls from 3 to 2 with the details'
        // reload. These are separate answers, so both are polled, and chat() is checked for a
        // value before it is read.
        QVERIFY(ui().waitUntil([&] { return !memberRow(rig().carol.uuid) && page->chat() && page->chat()->memberCount == 2; }));
    }

    // Dissolving: code 0 goes home without a message; a refusal stays with its text.
    void dissolve() {
        const QString id = makeGroup(0);
        testserver::Chat *c = server().store().chat(id);
        // The ownership is moved to alice as in roleChange, since the entry for dissolving the
        // group is used as its owner.
        c->member(rig().bob.id)->role = 1;
        server().store().addMember(*c, rig().alice.id, 3);
        GroupProfilePage *page = open(id);
        QVERIFY(loaded(page));
        // Only the next DELETE is refused, and by the code in the body, as the HTTP status is 200.
        // The direct call to dissolveGroup() further down therefore reaches the server's normal
        // handling.
        server().failNext("DELETE", QStringLiteral("/chat/{chatId}"), 200,
                          QByteArray(R"({"code":4030,"message":"群组正在处理中","data":null})"));
        page->showMoreMenu();
        ui().settle();
        tapSheet(QStringLiteral("解散群组"));
        // The menu entry does not dissolve the group yet. It opens a second sheet whose single
        // entry has the same label, and only tapping that one sends the request.
        QCOMPARE(sheet()->items().size(), 1);
        tapSheet(QStringLiteral("解散群组"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("群组正在处理中"); }));
        // The refused request has left the chat's status at 0; after the accepted one it is 2.
        QCOMPARE(c->status, 0);
        (void)page->dissolveGroup();
        QVERIFY(ui().waitUntil([&] { return ui().router->currentLocation() == QStringLiteral("/home"); }));
        QCOMPARE(c->status, 2);
    }

    // A join that waits for approval shows the server's text and keeps the section.
    void joinNeedsApproval() {
        GroupProfilePage *page = open(makeGroup(0, true));
        QVERIFY(loaded(page));
        (void)page->joinGroup();
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已提交申请，等待管理员审核"); }));
        // Applying does not make alice a member, so the page has to go on treating her as a
        // visitor.
        QVERIFY(ui().find(QStringLiteral("groupJoinCell")));
    }

    // The add-member sheet lists contacts who are not members; adding sends
    // their uuids, reloads the members and says how many joined; a refusal
    // keeps the sheet and its choice.
    void addMembers_data() {
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("added") << QByteArray() << "已添加 1 位成员";
        QTest::newRow("refused") << QByteArray(R"({"code":4005,"message":"群成员已满","data":null})") << "群成员已满";
    }
    void addMembers() {
        QFETCH(QByteArray, refusal);
        QFETCH(QString, shown);
        const QString id = makeGroup(2);
        const testserver::TestUser dave = server().createUser(QStringLiteral("dave_x"), QStringLiteral("secret123"),
                                                              QStringLiteral("Dave"));
        // Both users are alice's contacts, but carol is in the group already. Only dave may be
        // listed, so index 0 below is certain to be him.
        server().addContact(rig().alice.id, rig().carol.id);
        server().addContact(rig().alice.id, dave.id);
        GroupProfilePage *page = open(id);
        QVERIFY(loaded(page));
        page->showAddMemberSheet();
        ui().settle();
        auto *sheet = ui().find<AddMemberSheet>(QStringLiteral("addMemberSheet"));
        QVERIFY(sheet);
        QVERIFY(ui().waitUntil([&] { return !sheet->isLoading(); }));
        QCOMPARE(sheet->shown().size(), 1); // carol is a member already
        QCOMPARE(sheet->shown().first().uuid, std::optional<QString>(dave.uuid));
        QVERIFY(!sheet->addButton()->isEnabled());
        sheet->toggle(0);
        QCOMPARE(sheet->addButton()->text(), QStringLiteral("添加(1)"));
        ui().screenshot(QStringLiteral("group_add_member_sheet"));
        // The search hides dave after he has been chosen. The request checked below still carries
        // his uuid, so the choice has to outlast a filter that does not match it.
        sheet->searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(sheet->emptyText(), QStringLiteral("未找到联系人"));
        sheet->searchField()->clear();
        if (!refusal.isEmpty()) server().failNext("POST", QStringLiteral("/chat/{chatId}/members"), 200, refusal);
        (void)sheet->addMembers();
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        const auto r = server().lastRequest(QStringLiteral("/chat/{chatId}/members"), "POST");
        QCOMPARE(Json::parse(r->body.toStdString()), (Json{{"user_ids", Json::array({dave.uuid.toStdString()})}}));
        // Success closes the sheet, so its pointer is used only in the refusal branch. There the
        // choice and the enabled button must remain, so that adding can be tried again.
        if (refusal.isEmpty()) {
            QVERIFY(ui().waitUntil([&] { return memberRow(dave.uuid) != nullptr; }));
            QVERIFY(!ui().find(QStringLiteral("addMemberSheet")));
        } else {
            QCOMPARE(sheet->selectedIds(), QStringList{dave.uuid});
            QVERIFY(sheet->addButton()->isEnabled());
        }
    }

    void requestAge_data() {
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "刚刚";
        // A negative age puts the request 600 s after now, as can happen when two clocks differ;
        // it reads as just now and not as a negative number.
        QTest::newRow("future") << qint64(-600) << "刚刚";
        QTest::newRow("59 min") << qint64(59 * 60) << "59分钟前";
        QTest::newRow("23 h") << qint64(23 * 3600) << "23小时前";
        // 6 × 86400 + 3600 is six days and one hour: the part of a day left over is dropped, not
        // rounded up.
        QTest::newRow("6 d") << qint64(6 * 86400 + 3600) << "6天前";
    }
    void requestAge() {
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0)));
        // Now is passed in as a fixed time, so the result does not depend on when the test runs.
        // Seconds become microseconds: 30 s is 30,000,000 taken from now.
        QCOMPARE(joinRequestAge(Timestamp::fromMicros(now.micros() - agoSeconds * 1'000'000), now), text);
        const Timestamp march3 = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 3), QTime(12, 0)));
        // March 3 lies 17 days before March 20. At that distance the text is the date itself,
        // without a year or leading zeros.
        QCOMPARE(joinRequestAge(march3, now), QStringLiteral("3月3日"));
    }

    // Approving or rejecting shows its text, then the list is loaded again.
    void reviewThenReload_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("shown");
        QTest::newRow("approve") << true << "已通过申请";
        QTest::newRow("reject") << false << "已拒绝申请";
    }
    void reviewThenReload() {
        QFETCH(bool, approve);
        QFETCH(QString, shown);
        const QString id = makeGroup(2, true);
        const testserver::TestUser dave = server().createUser(QStringLiteral("dave_x"));
        addJoinRequest(id, dave.id, 30'000);
        GroupProfilePage *page = open(id);
        QVERIFY(loaded(page));
        page->showJoinRequests();
        ui().settle();
        auto *requests = ui().top<JoinRequestsPage>();
        QVERIFY(requests);
        QCOMPARE(requests->title(), QStringLiteral("加入请求"));
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading() && requests->requests().size() == 1; }));
        ui().settle();
        QCOMPARE(ui().find<QLabel>(QStringLiteral("joinRequestAge"))->text(), QStringLiteral("刚刚"));
        QCOMPARE(ui().find<QLabel>(QStringLiteral("joinRequestHandle"))->text(), QStringLiteral("@dave_x"));
        ui().screenshot(QStringLiteral("group_join_requests"));
        (void)requests->reviewRequest(requests->requests().first(), approve);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == shown; }));
        // The review goes to a path of its own and does not add to this count, while the load made
        // before it does. The wait that follows then checks that the new list has reached the
        // page.
        QVERIFY(answered(QStringLiteral("/chat/{chatId}/join-requests"), 2));
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading() && requests->requests().isEmpty(); }));
        QVERIFY(ui().find(QStringLiteral("joinRequestsEmpty")));
        // Membership is read from the store, so approving must have taken effect on the server;
        // rejecting empties the list in the same way but adds nobody.
        QCOMPARE(bool(server().store().chat(id)->member(dave.id)), approve);
        const auto r = server().lastRequest(QStringLiteral("/chat/{chatId}/join-requests/{requestId}/review"));
        QCOMPARE(Json::parse(r->body.toStdString()), (Json{{"approve", approve}}));
    }

    // A refused review keeps the list and loads nothing; a refused load shows
    // the server's text with "重试", a failing server the client's own text.
    void reviewAndLoadFailures() {
        const QString id = makeGroup(2, true);
        const testserver::TestUser erin = server().createUser(QStringLiteral("erin_y"));
        addJoinRequest(id, erin.id, 0);
        server().failNext("GET", QStringLiteral("/chat/{chatId}/join-requests"), 200,
                          QByteArray(R"({"code":403,"message":"需要管理员权限","data":null})"));
        auto *requests = new JoinRequestsPage(id, JoinRequestsPage::Form::channel);
        ui().nav->push(requests, ui::PageKind::slide);
        // The channel form has its own title; the loads and reviews below use the same paths as
        // the group form.
        QCOMPARE(requests->title(), QStringLiteral("订阅请求"));
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading(); }));
        QCOMPARE(requests->errorText(), std::optional<QString>(QStringLiteral("需要管理员权限")));
        ui().screenshot(QStringLiteral("join_requests_error"));
        server().failNext("GET", QStringLiteral("/chat/{chatId}/join-requests"), 502);
        ui().find<QPushButton>(QStringLiteral("joinRequestsRetry"))->click();
        // The click has to set the loading state at once. Otherwise the next wait would pass on
        // the state left by the first failure and read the old error text.
        QVERIFY(requests->isLoading());
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading(); }));
        // A server failure reads as the client's failure text.
        QVERIFY(requests->errorText() && !requests->errorText()->isEmpty() &&
                *requests->errorText() != QStringLiteral("需要管理员权限"));
        // No failure is waiting for this path any more, so the third load succeeds and brings
        // erin's request, which the review below needs.
        ui().find<QPushButton>(QStringLiteral("joinRequestsRetry"))->click();
        QVERIFY(ui().waitUntil([&] { return !requests->isLoading() && requests->requests().size() == 1; }));
        const int loads = server().requestCount(QStringLiteral("/chat/{chatId}/join-requests"));
        server().failNext("POST", QStringLiteral("/chat/{chatId}/join-requests/{requestId}/review"), 200,
                          QByteArray(R"({"code":404,"message":"申请不存在","data":null})"));
        (void)requests->reviewRequest(requests->requests().first(), true);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("申请不存在"); }));
        ui().settle();
        // The review was refused, so the list must neither be asked for again nor lose its entry,
        // and the same request can be reviewed once more.
        QCOMPARE(server().requestCount(QStringLiteral("/chat/{chatId}/join-requests")), loads);
        QCOMPARE(requests->requests().size(), 1);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs the code generated by moc included after it,
// which is why the include stands at the very end.
LIRUNE_TEST_MAIN(GroupProfileTest)
#include "group_profile_test.moc"
