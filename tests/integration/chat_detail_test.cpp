// The per-chat providers beside the chat list: details and members shared by
// their readers and kept 60 s after the last one, mute states dropped with
// their last reader, discarding, the one-row provider and the edit mode.
#include "chat_list_rig.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/chat_edit_mode_provider.h"
#include "features/chat/providers/mute_status_provider.h"
#include "test_main.h"

using namespace lirune;
using testserver::TestServer;

class ChatDetailTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;
    QString _group;

    test::ChatListRig &rig() { return *_rig; }
    TestServer &server() { return _rig->server(); }
    AppContainer &c() { return *_rig->c; }
    int requests(const char *suffix = "") {
        return rig().requests(QStringLiteral("/chat/") + _group + QString::fromLatin1(suffix), "GET");
    }
    template <typename T>
    bool loaded(const FamilyRef<T> &ref) {
        return rig().waitUntil([&] { return !ref->isLoading() && ref->value().has_value(); });
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(rig().start());
        _group = server().createGroup(rig().alice.id, {rig().bob.id}, QStringLiteral("Team"));
    }
    void cleanup() { _rig.reset(); }

    // Two readers share one request; the value outlives its readers by 60 s.
    void detailSharedAndKeptSixtySeconds() {
        auto first = c().watch(chatDetailProvider, _group);
        auto second = c().watch(chatDetailProvider, _group);
        QVERIFY(first->isLoading());
        QVERIFY(loaded(first));
        QCOMPARE(first.get(), second.get());
        QCOMPARE(first->value()->value().name, std::optional<QString>(QStringLiteral("Team")));
        QCOMPARE(requests(), 1);

        first.reset();
        second.reset();
        rig().sched->advance(59'000);
        auto back = c().watch(chatDetailProvider, _group);
        QVERIFY(!back->isLoading() && back->value());
        QCOMPARE(requests(), 1);

        back.reset();
        rig().sched->advance(61'000);
        auto later = c().watch(chatDetailProvider, _group);
        QVERIFY(later->isLoading());
        QVERIFY(loaded(later));
        QCOMPARE(requests(), 2);
    }

    // A discarded value is fetched again at once while read, else at the next read.
    void discard() {
        auto detail = c().watch(chatDetailProvider, _group);
        QVERIFY(loaded(detail));
        int changes = 0;
        auto sub = detail->onChanged([&] { ++changes; });
        c().invalidate(chatDetailProvider, _group);
        QVERIFY(detail->isLoading());
        QVERIFY(loaded(detail));
        QCOMPARE(requests(), 2);
        QCOMPARE(changes, 2); // loading, then the value

        detail.reset();
        c().invalidate(chatDetailProvider, _group);
        rig().settle();
        QCOMPARE(requests(), 2);
        auto next = c().watch(chatDetailProvider, _group);
        QVERIFY(loaded(next));
        QCOMPARE(requests(), 3);
    }

    // A refusal is the empty value; a member list that cannot be read leaves
    // the members in their error state (no value) until a reload reads one.
    void failuresGiveEmptyValues() {
        server().failNext("GET", QStringLiteral("/chat/") + _group, 403);
        auto detail = c().watch(chatDetailProvider, _group);
        QVERIFY(loaded(detail));
        QVERIFY(!detail->value()->has_value());

        server().failNext("GET", QStringLiteral("/chat/") + _group + QStringLiteral("/members"), 403);
        auto members = c().watch(chatMembersProvider, _group);
        QVERIFY(loaded(members));
        QVERIFY(members->value()->isEmpty());

        server().failNext("GET", QStringLiteral("/chat/") + _group + QStringLiteral("/members"), 200,
                          QByteArray("{\"code\":0,\"message\":\"\",\"data\":{\"list\":[]}}"));
        c().invalidate(chatMembersProvider, _group);
        QVERIFY(rig().waitUntil([&] { return !members->isLoading(); }));
        QVERIFY(members->hasError());
        QVERIFY(!members->value());
        QCOMPARE(requests("/members"), 2);
        QVERIFY(!detail->hasError());

        c().invalidate(chatMembersProvider, _group);
        QVERIFY(loaded(members));
        QVERIFY(!members->hasError());
        QCOMPARE(members->value()->size(), 2);
    }

    // One value per member; a value goes as soon as its last reader leaves.
    void muteStatusPerMember() {
        server().setMemberMuted(_group, rig().bob.id, true, 60);
        const QString path = QStringLiteral("/chat/") + _group + QStringLiteral("/mute-status");
        auto bob = c().watch(myMuteStatusProvider, MuteStatusKey{_group, rig().bob.idText()});
        auto alice = c().watch(myMuteStatusProvider, MuteStatusKey{_group, rig().alice.idText()});
        QVERIFY(loaded(bob) && loaded(alice));
        QCOMPARE(rig().requests(path), 2);
        QVERIFY(bob->value()->value().isMuted && bob->value()->value().muteEndTime);
        QVERIFY(!alice->value()->value().isMuted);

        bob.reset();
        rig().settle();
        auto again = c().watch(myMuteStatusProvider, MuteStatusKey{_group, rig().bob.idText()});
        QVERIFY(again->isLoading());
        QVERIFY(loaded(again));
        QCOMPARE(rig().requests(path), 3);
    }

    // The one-row provider follows its chat and tells only its changes: a
    // change elsewhere or of fields outside equality is no change.
    void chatByIdFollowsOneRow() {
        const QString other = server().createPrivateChat(rig().alice.id, rig().bob.id);
        auto row = c().watch(chatByIdProvider, _group);
        int changes = 0;
        QObject::connect(row.get(), &ChatById::changed, [&] { ++changes; });
        QVERIFY(!row->value());

        rig().load();
        QVERIFY(row->value());
        QCOMPARE(row->value()->name, QStringLiteral("Team"));
        QCOMPARE(changes, 1);
        auto list = rig().list();
        list->updateChat(rig().row(other)->copyWith({.unreadCount = 9}));
        list->updateChat(rig().row(_group)->copyWith({.description = QStringLiteral("about")}));
        QCOMPARE(changes, 1);
        list->updateChat(rig().row(_group)->copyWith({.isMuted = true}));
        QCOMPARE(changes, 2);
        QVERIFY(row->value()->isMuted);
        list->removeChat(_group);
        QCOMPARE(changes, 3);
        QVERIFY(!row->value());
        QVERIFY(!c().watch(chatByIdProvider, QStringLiteral("unknown"))->value());
    }

    // Logout discards the details; the edit mode starts off.
    void logoutAndEditMode() {
        QVERIFY(!c().read(chatEditModeProvider)->value());
        auto detail = c().watch(chatDetailProvider, _group);
        QVERIFY(loaded(detail));
        QCoro::waitFor(c().read(authServiceProvider)->logout());
        QVERIFY(detail->isDisposed());
        auto fresh = c().watch(chatDetailProvider, _group);
        QVERIFY(fresh.get() != detail.get());
        QVERIFY(fresh->isLoading());
    }
};

LIRUNE_TEST_MAIN(ChatDetailTest)
#include "chat_detail_test.moc"
