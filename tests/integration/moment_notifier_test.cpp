// The moments feed against the test backend: first page and paging with the
// page-number rollback, overlapping loads, optimistic and confirmed likes,
// comments, the actions that wait for the server, the moment pushes and the
// reset at logout.
#include "chat_list_rig.h"
#include "core/services/notification_sound_service.h"
#include "features/moments/providers/moment_provider.h"
#include "server/backend.h"
#include "test_main.h"

using namespace lirune;
using testserver::MomentSpec;
using testserver::TestServer;

namespace {

QStringList momentIds(const QList<Moment> &list) {
    QStringList ids;
    for (const Moment &m : list) ids << m.id;
    return ids;
}

QByteArray envelopeBody(int code, const char *message) {
    return QStringLiteral(R"({"code":%1,"message":"%2","data":null})").arg(code).arg(QString::fromUtf8(message)).toUtf8();
}

} // namespace

class MomentNotifierTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;

    test::ChatListRig &rig() { return *_rig; }
    TestServer &server() { return _rig->server(); }
    std::shared_ptr<MomentNotifier> feed() { return rig().c->read(momentProvider); }
    const MomentState &state() { return feed()->state(); }
    int listRequests() { return server().requestCount(QStringLiteral("/moment/list"), "GET"); }
    QStringList pagesAsked() {
        QStringList pages;
        for (const auto &r : server().requests(QStringLiteral("/moment/list"), "GET")) pages << r.queryValue("page");
        return pages;
    }

    // `count` moments by `author`, returned newest first (the feed's order).
    QStringList post(int count, qint64 author, int likes = 0) {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            MomentSpec s;
            s.content = QStringLiteral("动态 %1").arg(i);
            const QString id = server().createMoment(author, s);
            for (int l = 0; l < likes; ++l) server().backend().moments.find(id)->likes.push_back({90000 + l, 0});
            ids.prepend(id);
        }
        return ids;
    }
    void firstPage() {
        QCoro::waitFor(feed()->initialize());
        QVERIFY(state().isInitialized);
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(rig().start());
        server().addContact(rig().bob.id, rig().alice.id);
        test::clearLog();
    }
    void cleanup() { _rig.reset(); }

    // The first page decides whether more are expected; a next page that is
    // refused or fails keeps the page number, so the same page is asked next.
    void paging_data() {
        QTest::addColumn<int>("onServer");
        QTest::addColumn<int>("secondPageStatus"); // 0: answered
        QTest::addColumn<bool>("hasMoreAfterFirst");
        QTest::addColumn<int>("countAfterMore");
        QTest::addColumn<bool>("hasMoreAfterMore");
        QTest::addColumn<QStringList>("pages");

        QTest::newRow("19: one page, no more asked") << 19 << 0 << false << 19 << false << QStringList{"1"};
        QTest::newRow("20: an empty second page ends it") << 20 << 0 << true << 20 << false << QStringList{"1", "2"};
        QTest::newRow("45: a full second page") << 45 << 0 << true << 40 << true << QStringList{"1", "2"};
        QTest::newRow("25: a short second page") << 25 << 0 << true << 25 << false << QStringList{"1", "2"};
        QTest::newRow("45: second page fails, asked again") << 45 << 500 << true << 20 << true
                                                           << QStringList{"1", "2", "2"};
        QTest::newRow("45: second page unreadable, asked again") << 45 << 200 << true << 20 << true
                                                                << QStringList{"1", "2", "2"};
    }
    void paging() {
        QFETCH(int, onServer);
        QFETCH(int, secondPageStatus);
        const QStringList ids = post(onServer, rig().bob.id);
        firstPage();
        QCOMPARE(state().moments.size(), std::min(onServer, 20));
        QTEST(state().hasMore, "hasMoreAfterFirst");
        QCOMPARE(server().requestCount(QStringLiteral("/moment/topics/hot"), "GET"), 1);

        if (secondPageStatus == 200)
            server().failNext("GET", QStringLiteral("/moment/list"), 200,
                              QByteArray(R"({"code":0,"message":"","data":{"list":[{"id":1,"visibility":"2"}]}})"));
        else if (secondPageStatus)
            server().failNext("GET", QStringLiteral("/moment/list"), secondPageStatus);
        QCoro::waitFor(feed()->loadMoreMoments());
        QVERIFY(!state().isLoadingMore);
        QTEST(int(state().moments.size()), "countAfterMore");
        QTEST(state().hasMore, "hasMoreAfterMore");
        if (secondPageStatus) {
            QCOMPARE(feed()->currentPage(), qint64(1));
            QVERIFY(!state().error); // a failed next page records nothing
            QCoro::waitFor(feed()->loadMoreMoments());
            QCOMPARE(state().moments.size(), 40);
        }
        QTEST(pagesAsked(), "pages");
        QCOMPARE(momentIds(state().moments), ids.mid(0, state().moments.size()));
        for (const auto &r : server().requests(QStringLiteral("/moment/list"), "GET"))
            QCOMPARE(r.queryValue("page_size"), QStringLiteral("20"));
    }

    // A first page that fails keeps what was shown and records the reason;
    // an unreadable moment spoils the page; initialize then does nothing
    // more, refresh loads again.
    void firstPageFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        QTest::newRow("refused") << 200 << envelopeBody(1001, "动态服务维护中") << "动态服务维护中";
        QTest::newRow("code 0 without data") << 200 << envelopeBody(0, "ok") << "ok";
        QTest::newRow("server error") << 500 << QByteArray() << "";
        QTest::newRow("a moment of the wrong kind")
            << 200 << QByteArray(R"({"code":0,"message":"","data":{"list":[{"id":1},{"id":2,"like_count":"3"}]}})")
            << "key 'like_count': expected integer";
    }
    void firstPageFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const QStringList ids = post(3, rig().bob.id);
        QCoro::waitFor(feed()->loadMoments());
        QCOMPARE(momentIds(state().moments), ids);

        if (body.isEmpty()) server().failNext("GET", QStringLiteral("/moment/list"), status);
        else server().failNext("GET", QStringLiteral("/moment/list"), status, body);
        QCoro::waitFor(feed()->refresh());
        QVERIFY(state().error.has_value());
        if (!error.isEmpty()) QCOMPARE(*state().error, error);
        QVERIFY(!state().isLoading && state().isInitialized);
        QCOMPARE(momentIds(state().moments), ids); // what was shown stays

        QCoro::waitFor(feed()->initialize()); // initialized: nothing
        QCOMPARE(listRequests(), 2);
        QCoro::waitFor(feed()->refresh());
        QVERIFY(!state().error);
        QCOMPARE(listRequests(), 3);
    }

    // A refresh while a next page is on its way: the late page (or its
    // failure) belongs to the replaced list and is dropped, so no page shows
    // twice and the next page asked is page 2 again.
    void refreshDuringLoadMore_data() {
        QTest::addColumn<int>("lateStatus");
        QTest::newRow("late page answered") << 0;
        QTest::newRow("late page failed") << 500;
    }
    void refreshDuringLoadMore() {
        QFETCH(int, lateStatus);
        const QStringList ids = post(60, rig().bob.id);
        firstPage();
        testserver::RouteScript slow;
        slow.method = "GET";
        slow.path = QStringLiteral("/moment/list");
        slow.delayMs = 400;
        slow.status = lateStatus;
        server().script(slow);
        auto more = feed()->loadMoreMoments();
        QVERIFY(state().isLoadingMore);
        QCoro::waitFor(feed()->refresh()); // answered before the slow page
        QCOMPARE(momentIds(state().moments), ids.mid(0, 20));
        QCoro::waitFor(std::move(more));
        QCOMPARE(momentIds(state().moments), ids.mid(0, 20));
        QVERIFY(!state().isLoadingMore);
        QCOMPARE(feed()->currentPage(), qint64(1));

        QCoro::waitFor(feed()->loadMoreMoments());
        QCOMPARE(momentIds(state().moments), ids.mid(0, 40));
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "1", "2"}));
    }

    // Many load-more calls while one runs: one request.
    void loadMoreIsGuarded() {
        post(45, rig().bob.id);
        firstPage();
        server().delayNext("GET", QStringLiteral("/moment/list"), 200);
        auto first = feed()->loadMoreMoments();
        for (int i = 0; i < 5; ++i) QCoro::waitFor(feed()->loadMoreMoments());
        QCoro::waitFor(std::move(first));
        QCOMPARE(pagesAsked(), (QStringList{"1", "2"}));
    }

    // The optimistic like: the feed flips at once; a refusal puts back the
    // state before the tap; a second tap while one is in flight and a tap on
    // a moment not in the feed send nothing.
    void optimisticLike_data() {
        QTest::addColumn<bool>("liked");
        QTest::addColumn<bool>("refused");
        QTest::newRow("like") << false << false;
        QTest::newRow("unlike") << true << false;
        QTest::newRow("like refused") << false << true;
        QTest::newRow("unlike refused") << true << true;
    }
    void optimisticLike() {
        QFETCH(bool, liked);
        QFETCH(bool, refused);
        const QStringList ids = post(2, rig().bob.id, 3);
        if (liked) server().likeMoment(ids[0], rig().alice.id);
        firstPage();
        const qint64 before = state().moments[0].likeCount;
        const Moment untouched = state().moments[1];
        const QString path = QStringLiteral("/moment/%1/%2").arg(ids[0], liked ? "unlike" : "like");
        testserver::RouteScript slow; // answered 200 ms later, refused or not
        slow.method = "POST";
        slow.path = path;
        slow.delayMs = 200;
        if (refused) {
            slow.status = 200;
            slow.body = envelopeBody(3001, "操作太频繁");
        }
        server().script(slow);

        QSignalSpy changed(feed().get(), &MomentNotifier::momentChanged);
        QSignalSpy structure(feed().get(), &MomentNotifier::structureChanged);
        auto tap = feed()->toggleLike(ids[0]);
        QCOMPARE(state().moments[0].isLiked, !liked);
        QCOMPARE(state().moments[0].likeCount, before + (liked ? -1 : 1));
        QCoro::waitFor(feed()->toggleLike(ids[0])); // in flight: nothing
        QCoro::waitFor(std::move(tap));

        QCOMPARE(server().requestCount(path, "POST"), 1);
        QCOMPARE(state().moments[0].isLiked, refused ? liked : !liked);
        QCOMPARE(state().moments[0].likeCount, refused ? before : before + (liked ? -1 : 1));
        QVERIFY(state().moments[1] == untouched); // the other card sees no change
        QCOMPARE(changed.size(), refused ? 2 : 1);
        for (const auto &args : changed) QCOMPARE(args.at(0).toString(), ids[0]);
        QCOMPARE(structure.size(), 0);
        QVERIFY(!feed()->isLikeInFlight(ids[0]));
        QCOMPARE(server().backend().moments.find(ids[0])->likedBy(rig().alice.id), refused ? liked : !liked);

        QCoro::waitFor(feed()->toggleLike(QStringLiteral("424242")));
        QCOMPARE(server().requestCount(QStringLiteral("/moment/424242/like"), "POST"), 0);
    }

    // The confirmed like of a moment the feed may not hold: the answer is
    // the state after the request, and only a feed that holds the moment
    // changes.
    void confirmedLike_data() {
        QTest::addColumn<bool>("inFeed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("outside the feed") << false << false;
        QTest::newRow("outside the feed, refused") << false << true;
        QTest::newRow("in the feed") << true << false;
    }
    void confirmedLike() {
        QFETCH(bool, inFeed);
        QFETCH(bool, refused);
        const QStringList old = post(1, rig().bob.id);
        firstPage();
        const QString id = inFeed ? old[0] : post(1, rig().carol.id)[0];
        const QList<Moment> before = state().moments;
        const QString path = QStringLiteral("/moment/%1/like").arg(id);
        if (refused) server().failNext("POST", path, 200, envelopeBody(3001, "操作太频繁"));
        const bool after = QCoro::waitFor(feed()->toggleLikeWithState(id, false));
        QCOMPARE(after, !refused);
        QCOMPARE(server().requestCount(path, "POST"), 1);
        if (inFeed) {
            QVERIFY(state().moments[0].isLiked);
            QCOMPARE(state().moments[0].likeCount, 1);
        } else {
            QVERIFY(state().moments.isSharedWith(before));
        }
        // The way back is "unlike".
        QCOMPARE(QCoro::waitFor(feed()->toggleLikeWithState(id, after)), !after);
        QCOMPARE(server().requestCount(QStringLiteral("/moment/%1/%2").arg(id, after ? "unlike" : "like"), "POST"),
                 after ? 1 : 2);
    }

    // A comment raises the feed's count of its moment (when the feed holds
    // it) and comes back as the server wrote it; a refused one comes back as
    // nothing and changes nothing.
    void comments_data() {
        QTest::addColumn<bool>("inFeed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("in the feed") << true << false;
        QTest::newRow("outside the feed") << false << false;
        QTest::newRow("refused") << true << true;
    }
    void comments() {
        QFETCH(bool, inFeed);
        QFETCH(bool, refused);
        const QStringList ids = post(1, rig().bob.id);
        firstPage();
        const QString id = inFeed ? ids[0] : post(1, rig().bob.id)[0];
        const QList<Moment> before = state().moments;
        const QString path = QStringLiteral("/moment/%1/comment").arg(id);
        if (refused) server().failNext("POST", path, 200, envelopeBody(4001, "评论已关闭"));
        const std::optional<Comment> c = QCoro::waitFor(feed()->addComment(id, QStringLiteral("  ")));
        QCOMPARE(c.has_value(), !refused);
        QCOMPARE(server().lastRequest(path, "POST")->body, QByteArray(R"({"content":"  "})"));
        if (c) {
            QCOMPARE(c->content, QStringLiteral("  "));
            QCOMPARE(c->userId, rig().alice.uuid);
            QCOMPARE(c->userName, QStringLiteral("Alice"));
        }
        if (inFeed && !refused) QCOMPARE(state().moments[0].commentCount, 1);
        else QVERIFY(state().moments.isSharedWith(before));
    }

    // Exactly the first 20 comments, newest first, asked as page 1 of 20.
    void firstTwentyComments() {
        const QString id = post(1, rig().alice.id)[0];
        for (int i = 0; i < 25; ++i) server().commentOnMoment(id, rig().bob.id, QStringLiteral("评论 %1").arg(i));
        const QList<Comment> list = QCoro::waitFor(feed()->getComments(id));
        QCOMPARE(list.size(), 20);
        QCOMPARE(list.first().content, QStringLiteral("评论 24"));
        QCOMPARE(list.last().content, QStringLiteral("评论 5"));
        const auto r = server().lastRequest(QStringLiteral("/moment/%1/comments").arg(id), "GET");
        QCOMPARE(r->queryValue("page"), QStringLiteral("1"));
        QCOMPARE(r->queryValue("page_size"), QStringLiteral("20"));

        server().failNext("GET", QStringLiteral("/moment/%1/comments").arg(id), 500);
        QVERIFY(QCoro::waitFor(feed()->getComments(id)).isEmpty());
    }

    // Delete, make private, hide and block change the feed only after the
    // server agreed; blocking an author removes every loaded moment of theirs.
    void actionsWaitForTheServer_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("left"); // indexes into [alice, bob, alice2, carol, bob2] (newest first)

        QTest::newRow("delete own") << "delete" << true << true << QStringList{"1", "2", "3", "4"};
        QTest::newRow("delete another's") << "delete" << false << false << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("private own") << "private" << true << true << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("private another's") << "private" << false << false << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("hide") << "hide" << false << true << QStringList{"0", "2", "3", "4"};
        QTest::newRow("block author") << "block" << false << true << QStringList{"0", "2", "3"};
        QTest::newRow("block self refused") << "block" << true << false << QStringList{"0", "1", "2", "3", "4"};
    }
    void actionsWaitForTheServer() {
        QFETCH(QString, action);
        QFETCH(bool, mine);
        QFETCH(QStringList, left);
        QStringList ids;
        for (qint64 author : {rig().bob.id, rig().carol.id, rig().alice.id, rig().bob.id, rig().alice.id})
            ids.prepend(post(1, author)[0]);
        firstPage();
        const Moment &target = state().moments[mine ? 0 : 1];
        const QString id = target.id;
        const QString userId = target.userId;
        bool ok = false;
        if (action == "delete") ok = QCoro::waitFor(feed()->deleteMoment(id));
        else if (action == "private") ok = QCoro::waitFor(feed()->setPrivate(id));
        else if (action == "hide") ok = QCoro::waitFor(feed()->blockMoment(id));
        else ok = QCoro::waitFor(feed()->blockUser(userId));
        QTEST(ok, "ok");
        QStringList expected;
        for (const QString &i : left) expected << ids[i.toInt()];
        QCOMPARE(momentIds(state().moments), expected);
        if (action == "private") {
            const Moment *m = state().find(id);
            QCOMPARE(m->visibility, ok ? MomentVisibility::private_ : MomentVisibility::public_);
            if (ok) QCOMPARE(server().lastRequest(QStringLiteral("/moment/") + id, "PUT")->body,
                             QByteArray(R"({"visibility":4})"));
        }
        // The server agrees with what the feed shows after a reload.
        QCoro::waitFor(feed()->refresh());
        if (action != "private") QCOMPARE(momentIds(state().moments), expected);
    }

    // Ids that are not one path segment never reach a request path.
    void idsAreOnePathSegment() {
        post(1, rig().bob.id);
        firstPage();
        QVERIFY(!QCoro::waitFor(feed()->deleteMoment(QStringLiteral(".."))));
        QVERIFY(!QCoro::waitFor(feed()->blockUser(QString())));
        QVERIFY(!QCoro::waitFor(feed()->blockMoment(QStringLiteral("1/../../user/blocked"))));
        for (const auto &r : server().requests())
            QVERIFY2(!r.path.contains(QStringLiteral("/user/blocked")) && !r.path.endsWith(QStringLiteral("/moment/")),
                     qPrintable(r.path));
        QCOMPARE(server().requestCount(QStringLiteral("/moment/1%2F..%2F..%2Fuser%2Fblocked/block"), "POST"), 1);
    }

    // Each moment push raises the unread count by one and asks the sound
    // service (which plays one sound at a time and taps for each); nothing
    // else changes, and nothing at all after dispose.
    void pushes_data() {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<int>("played");
        QTest::newRow("three likes") << QStringList{"moment_like", "moment_like", "moment_like"} << true << 1;
        QTest::newRow("one of each") << QStringList{"moment_like", "moment_comment", "moment_reply"} << true << 1;
        QTest::newRow("moment sound off") << QStringList{"moment_comment", "moment_reply"} << false << 0;
        QTest::newRow("other types") << QStringList{"moment_deleted", "moment"} << true << 0;
    }
    void pushes() {
        QFETCH(QStringList, types);
        QFETCH(bool, soundOn);
        QFETCH(int, played);
        post(2, rig().bob.id);
        firstPage();
        auto sound = rig().c->read(notificationSoundServiceProvider);
        NotificationSoundSettings settings = sound->state();
        settings.momentSound = soundOn;
        QCoro::waitFor(sound->saveSettings(settings));
        const QList<Moment> before = state().moments;
        int counted = 0;
        for (const QString &t : types) {
            QVERIFY(rig().pushAndWait(Json::object({{"type", t.toStdString()}, {"data", {{"moment_id", "1"}}}})));
            const bool counts = QStringList{"moment_like", "moment_comment", "moment_reply"}.contains(t);
            if (counts) ++counted;
            QCOMPARE(state().unreadCount, counted);
        }
        QCOMPARE(state().unreadCount, qint64(counted == 0 ? 0 : types.size()));
        QCOMPARE(rig().platform().sound->played.size(), played);
        QCOMPARE(sound->hapticCount(), counted);
        QVERIFY(state().moments.isSharedWith(before));
        QCOMPARE(listRequests(), 1);

        feed()->clearUnreadCount();
        QCOMPARE(state().unreadCount, 0);
        feed()->dispose();
        QVERIFY(rig().pushAndWait(Json::object({{"type", "moment_like"}})));
        QCOMPARE(state().unreadCount, 0);
        QCOMPARE(sound->hapticCount(), counted);
    }

    // A like by someone else on the server reaches the author as a push.
    void likeFromAnotherUserArrives() {
        const QString id = post(1, rig().alice.id)[0];
        QVERIFY(server().likeMoment(id, rig().bob.id));
        QVERIFY(rig().waitUntil([&] { return state().unreadCount == 1; }));
        server().commentOnMoment(id, rig().bob.id, QStringLiteral("赞"));
        QVERIFY(rig().waitUntil([&] { return state().unreadCount == 2; }));
    }

    // Logout resets the feed to its initial state.
    void logoutResetsTheFeed() {
        post(3, rig().bob.id);
        firstPage();
        feed()->incrementUnreadCount();
        QCoro::waitFor(rig().c->read(authServiceProvider)->logout());
        QVERIFY(state().moments.isEmpty() && state().hotTopics.isEmpty());
        QVERIFY(!state().isInitialized && !state().isLoading && !state().isLoadingMore && state().hasMore);
        QCOMPARE(state().unreadCount, 0);
        QCOMPARE(feed()->currentPage(), qint64(1));
    }

    // After a reset the next initialize loads again; an answer that was on
    // its way at the reset belongs to the account before and is dropped.
    void resetDropsLateAnswersAndLoadsAgain() {
        post(3, rig().bob.id);
        firstPage();
        server().delayNext("GET", QStringLiteral("/moment/list"), 300);
        auto late = feed()->refresh();
        feed()->reset();
        QVERIFY(state().moments.isEmpty() && !state().isLoading);
        QCoro::waitFor(std::move(late));
        QVERIFY(state().moments.isEmpty());
        QVERIFY(!state().isInitialized);

        QCoro::waitFor(feed()->initialize());
        QCOMPARE(listRequests(), 3);
        QCOMPARE(state().moments.size(), 3);
    }

    // A publish sends its fields in order (the thumbnail only when there is
    // one) and reloads the feed; a refusal reloads nothing.
    void publish_data() {
        QTest::addColumn<bool>("withThumb");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("keys");
        const QStringList all{"content", "content_type", "media_urls", "video_thumbnail", "topics", "visibility"};
        QStringList noThumb = all;
        noThumb.removeAll("video_thumbnail");
        QTest::newRow("video with thumbnail") << true << false << all;
        QTest::newRow("without thumbnail") << false << false << noThumb;
        QTest::newRow("refused") << false << true << noThumb;
    }
    void publish() {
        QFETCH(bool, withThumb);
        QFETCH(bool, refused);
        if (refused) server().failNext("POST", QStringLiteral("/moment/publish"), 200, envelopeBody(5001, "内容违规"));
        const bool ok = QCoro::waitFor(feed()->publishMoment(
            QStringLiteral(" 你好 "), withThumb ? MomentContentType::video : MomentContentType::text,
            withThumb ? QStringList{QStringLiteral("/uploads/v.mp4")} : QStringList{}, {QStringLiteral("旅行")},
            withThumb ? std::optional<QString>(QStringLiteral("/uploads/v.jpg")) : std::nullopt,
            MomentVisibility::contacts));
        QCOMPARE(ok, !refused);
        const auto r = server().lastRequest(QStringLiteral("/moment/publish"), "POST");
        QTEST(r->bodyKeys(), "keys");
        QCOMPARE(listRequests(), refused ? 0 : 1);
        if (!refused) {
            QCOMPARE(state().moments.size(), 1);
            QCOMPARE(state().moments[0].content, QStringLiteral(" 你好 "));
            QCOMPARE(state().moments[0].visibility, MomentVisibility::contacts);
        }
        QVERIFY(test::logContains(refused ? QStringLiteral("[Moment] Publish failed: 内容违规")
                                          : QStringLiteral("[Moment] Publish response: code=0, success=true")));
    }

    // The hot topics come with the first load; a refusal keeps the old ones.
    void hotTopics() {
        server().backend().moments.hotTopics =
            Json::array({{{"id", 1}, {"name", "旅行"}, {"post_count", 12}, {"is_hot", true}},
                         {{"id", "t2"}, {"name", "美食"}, {"post_count", 3}}});
        firstPage();
        QCOMPARE(state().hotTopics.size(), 2);
        QCOMPARE(state().hotTopics[0].name, QStringLiteral("旅行"));
        QVERIFY(state().hotTopics[0].isHot && !state().hotTopics[1].isHot);
        server().failNext("GET", QStringLiteral("/moment/topics/hot"), 200, envelopeBody(1, "x"));
        QCoro::waitFor(feed()->loadHotTopics());
        QCOMPARE(state().hotTopics.size(), 2);
        server().failNext("GET", QStringLiteral("/moment/topics/hot"), 200,
                          QByteArray(R"({"code":0,"message":"","data":{"list":[{"name":1}]}})"));
        QCoro::waitFor(feed()->loadHotTopics());
        QCOMPARE(state().hotTopics.size(), 2);
        QVERIFY(test::logContains(QStringLiteral("[Moment] Load hot topics failed: ")));
    }

    // One moment provider per id tells only when that moment changes; the
    // structure provider only when ids come, go or move.
    void perMomentAndStructureProviders() {
        const QStringList ids = post(3, rig().bob.id);
        firstPage();
        auto one = rig().c->watch(momentByIdProvider, ids[1]);
        auto structure = rig().c->read(momentsStructureProvider);
        QSignalSpy oneChanged(one.get(), &MomentById::changed);
        QSignalSpy structureChanged(structure.get(), &MomentsStructure::changed);
        const qint64 hash = structure->value();

        QCoro::waitFor(feed()->toggleLike(ids[0]));
        QCOMPARE(oneChanged.size(), 0);
        QCoro::waitFor(feed()->toggleLike(ids[1]));
        QCOMPARE(oneChanged.size(), 1);
        QVERIFY(one->value()->isLiked);
        QCOMPARE(structureChanged.size(), 0);

        QCoro::waitFor(feed()->refresh()); // same ids, new objects: every card redraws, no layout
        QCOMPARE(oneChanged.size(), 2);
        QCOMPARE(structureChanged.size(), 0);
        QCOMPARE(structure->value(), hash);

        QCoro::waitFor(feed()->blockMoment(ids[1]));
        QCOMPARE(structureChanged.size(), 1);
        QCOMPARE(oneChanged.size(), 3);
        QVERIFY(!one->value());
        QCoro::waitFor(feed()->blockMoment(ids[0]));
        QCOMPARE(oneChanged.size(), 3);
    }
};

LIRUNE_TEST_MAIN(MomentNotifierTest)
#include "moment_notifier_test.moc"
