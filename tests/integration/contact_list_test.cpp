// The contact list against the test backend: stored contacts first, then the
// server's list in its order, the throttle, the quiet refresh's change rule,
// adding and removing, and the presence and profile pushes.
#include "chat_list_rig.h"
#include "core/services/api/api_config.h"
#include "core/services/storage/models/user_model.h"
#include "server/domain.h"
#include "shared/providers/contact_list_notifier.h"
#include "test_main.h"
#include "test_server_client.h"

using namespace lirune;
using testserver::TestServer;

namespace {

UserModel storedUser(const QString &id, const QString &nickname, bool contact) {
    UserModel m;
    m.id = id;
    m.username = QStringLiteral("u") + id;
    if (!nickname.isEmpty()) m.nickname = nickname;
    m.isContact = contact;
    return m;
}

QList<UserModel> storedUsers() {
    auto r = test::waitDb(localDatabase().userModels().findAll());
    return r.ok() ? r.value() : QList<UserModel>{};
}

QStringList storedContactIds() {
    QStringList ids;
    for (const UserModel &m : storedUsers())
        if (m.isContact) ids << m.id;
    ids.sort();
    return ids;
}

QStringList idsOf(const QList<ContactItem> &list) {
    QStringList ids;
    for (const ContactItem &c : list) ids << c.id;
    return ids;
}

} // namespace

class ContactListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ChatListRig> _rig;

    test::ChatListRig &rig() { return *_rig; }
    TestServer &server() { return _rig->server(); }
    std::shared_ptr<ContactListNotifier> contacts() { return rig().c->read(contactListProvider); }
    int listRequests() { return rig().requests(QStringLiteral("/contact/list")); }
    const ContactItem *contact(const QString &id) {
        for (const ContactItem &c : contacts()->state())
            if (c.id == id) return &c;
        return nullptr;
    }
    void load() {
        rig().pastThrottle();
        QCoro::waitFor(contacts()->loadFromServer());
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() {
        _rig = std::make_unique<test::ChatListRig>();
        QVERIFY(rig().start());
        server().addContact(rig().alice.id, rig().carol.id);
        server().addContact(rig().alice.id, rig().bob.id);
        test::clearLog();
    }
    void cleanup() { _rig.reset(); }

    // The stored contacts show first; the server's list replaces them in its
    // order and becomes the stored contacts (other stored users stay).
    void storeFirstThenServer() {
        QVERIFY(test::waitDb(localDatabase().userModels().putAll(
                                 {storedUser(QStringLiteral("5"), QStringLiteral("Zed"), true),
                                  storedUser(QStringLiteral("6"), QString(), true),
                                  storedUser(QStringLiteral("7"), QStringLiteral("Stranger"), false)}))
                    .ok());
        server().delayNext("GET", QStringLiteral("/contact/list"), 300);
        auto loading = contacts()->initialize();
        QVERIFY(rig().waitUntil([&] { return contacts()->state().size() == 2; }));
        QVERIFY(contacts()->hasLoaded());
        QCOMPARE(contact(QStringLiteral("5"))->name, QStringLiteral("Zed"));
        QCOMPARE(contact(QStringLiteral("6"))->name, QStringLiteral("u6")); // no nickname: the user name
        QCOMPARE(contact(QStringLiteral("5"))->uuid, std::optional<QString>(QStringLiteral("5")));

        QCoro::waitFor(std::move(loading));
        QCOMPARE(idsOf(contacts()->state()), (QStringList{rig().carol.idText(), rig().bob.idText()}));
        const ContactItem &bob = *contact(rig().bob.idText());
        QCOMPARE(bob.uuid, std::optional<QString>(rig().bob.uuid));
        QCOMPARE(bob.name, QStringLiteral("Bob"));
        QCOMPARE(bob.username, std::optional<QString>(QStringLiteral("bobby")));
        QStringList expected{rig().carol.idText(), rig().bob.idText()};
        expected.sort();
        QCOMPARE(storedContactIds(), expected);
        QCOMPARE(storedUsers().size(), 3); // the stranger stays
    }

    // A failed first load leaves nothing loaded, so the next one tries again;
    // loads 200 ms apart make one request.
    void failureAndThrottle() {
        server().failNext("GET", QStringLiteral("/contact/list"), 500);
        QCoro::waitFor(contacts()->initialize());
        QVERIFY(contacts()->state().isEmpty());
        QVERIFY(!contacts()->hasLoaded());
        rig().sched->advance(200);
        QCoro::waitFor(contacts()->initialize());
        QCOMPARE(listRequests(), 1);
        rig().sched->advance(300);
        QCoro::waitFor(contacts()->initialize());
        QCOMPARE(listRequests(), 2);
        QVERIFY(contacts()->hasLoaded());
        QCOMPARE(contacts()->state().size(), 2);
    }

    // An element the client cannot read fails the whole load: nothing is
    // shown or stored from it.
    void unreadableList() {
        QByteArray body("{\"code\":0,\"message\":\"\",\"data\":{\"list\":[{\"id\":1,\"nickname\":\"A\"},"
                        "{\"id\":2,\"nickname\":\"B\",\"is_online\":\"yes\"}]}}");
        server().failNext("GET", QStringLiteral("/contact/list"), 200, body);
        QCoro::waitFor(contacts()->loadFromServer());
        QVERIFY(contacts()->state().isEmpty());
        QVERIFY(storedContactIds().isEmpty());
        QVERIFY(test::logContains(QStringLiteral("[Contact] Load from server failed: ")));
    }

    // A quiet refresh before any load loads in full; afterwards it replaces
    // the list only when an id, name, avatar or presence changed, and stores
    // every refresh.
    void silentRefresh() {
        QCoro::waitFor(contacts()->silentRefresh());
        QCOMPARE(contacts()->state().size(), 2);
        const QList<ContactItem> shown = contacts()->state();

        server().store().user(rig().bob.id)->bio = QStringLiteral("new bio");
        rig().pastThrottle();
        QCoro::waitFor(contacts()->silentRefresh());
        QCOMPARE(contacts()->state().constData(), shown.constData());
        bool bioStored = false;
        for (const UserModel &m : storedUsers())
            if (m.id == rig().bob.idText()) bioStored = m.bio == QStringLiteral("new bio");
        QVERIFY(bioStored);

        server().store().user(rig().bob.id)->nickname = QStringLiteral("Robert");
        rig().pastThrottle();
        QCoro::waitFor(contacts()->silentRefresh());
        QCOMPARE(contact(rig().bob.idText())->name, QStringLiteral("Robert"));
    }

    // Adding reloads only past the throttle; removing by uuid drops the row at
    // once; refusals answer false and change nothing.
    void addAndRemove() {
        load();
        const auto dave = server().createUser(QStringLiteral("davey"), QStringLiteral("secret123"), QStringLiteral("Dave"));
        rig().sched->advance(300);
        QVERIFY(QCoro::waitFor(contacts()->addContact(dave.idText())));
        QCOMPARE(server().lastRequest(QStringLiteral("/contact/add"))->body,
                 QByteArray("{\"user_id\":\"") + dave.idText().toUtf8() + "\"}");
        QVERIFY(!contact(dave.idText())); // the reload was throttled
        load();
        QVERIFY(contact(dave.idText()));
        QVERIFY(!QCoro::waitFor(contacts()->addContact(QStringLiteral("999999"))));

        QVERIFY(QCoro::waitFor(contacts()->removeContact(rig().bob.uuid)));
        QVERIFY(!contact(rig().bob.idText()));
        QCOMPARE(contacts()->state().size(), 2);
        QVERIFY(!QCoro::waitFor(contacts()->removeContact(QStringLiteral(".."))));
        QCOMPARE(rig().requests(QStringLiteral("/contact/{id}"), "DELETE"), 1);
    }

    void userStatus_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<Json>("online");
        QTest::addColumn<bool>("isOnline");
        QTest::addColumn<bool>("seenNow");
        QTest::newRow("numeric id, online") << "number" << Json(true) << true << false;
        QTest::newRow("id text, offline") << "id" << Json(false) << false << true;
        QTest::newRow("uuid, no flag") << "uuid" << Json() << false << true;
    }
    // Presence names a contact by numeric id (number or text) or uuid; going
    // offline stamps the last-seen time, coming online keeps it.
    void userStatus() {
        QFETCH(QString, who);
        QFETCH(Json, online);
        load();
        const Json userId = who == QLatin1String("number") ? Json(rig().bob.id)
                            : who == QLatin1String("id")   ? Json(rig().bob.idText().toStdString())
                                                           : Json(rig().bob.uuid.toStdString());
        Json frame = Json::object({{"type", "user_status"}, {"user_id", userId}});
        if (!online.is_null()) frame["is_online"] = online;
        const auto seenBefore = contact(rig().bob.idText())->lastSeen;
        rig().sched->advance(5000);
        QVERIFY(rig().pushAndWait(frame));
        const ContactItem &bob = *contact(rig().bob.idText());
        QTEST(bob.isOnline, "isOnline");
        QFETCH(bool, seenNow);
        QCOMPARE(bob.lastSeen, seenNow ? std::optional(rig().sched->now()) : seenBefore);
        QVERIFY(!contact(rig().carol.idText())->isOnline);
    }

    // Stored contacts carry their id as uuid: a push naming one by uuid
    // matches only after the server's list came.
    void storedContactsMatchUuidLater() {
        QVERIFY(test::waitDb(localDatabase().userModels().put(storedUser(rig().bob.idText(), QStringLiteral("B"), true))).ok());
        server().delayNext("GET", QStringLiteral("/contact/list"), 300);
        auto loading = contacts()->initialize();
        QVERIFY(rig().waitUntil([&] { return contacts()->state().size() == 1; }));
        QVERIFY(rig().pushAndWait(Json::object(
            {{"type", "user_status"}, {"user_id", rig().bob.uuid.toStdString()}, {"is_online", true}})));
        QVERIFY(!contacts()->state().first().isOnline);
        QCoro::waitFor(std::move(loading));
        QVERIFY(rig().pushAndWait(Json::object(
            {{"type", "user_status"}, {"user_id", rig().bob.uuid.toStdString()}, {"is_online", true}})));
        QVERIFY(contact(rig().bob.idText())->isOnline);
    }

    void userProfile_data() {
        QTest::addColumn<Json>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("avatar");
        QTest::addColumn<std::optional<QString>>("bio");
        using O = std::optional<QString>;
        QTest::newRow("empty nickname keeps the name")
            << Json::object({{"nickname", ""}, {"name", "Other"}}) << "Bob" << O() << O();
        QTest::newRow("name without nickname") << Json::object({{"name", "Bobby B"}}) << "Bobby B" << O() << O();
        QTest::newRow("empty avatar empties it") << Json::object({{"avatar", ""}}) << "Bob" << O(QString()) << O();
        QTest::newRow("avatar path") << Json::object({{"avatar", "/uploads/b.png"}, {"bio", "hi"}}) << "Bob"
                                     << O("/uploads/b.png") << O("hi");
        QTest::newRow("numeric nickname") << Json::object({{"nickname", 7}}) << "7" << O() << O();
    }
    // Profile pushes change only the fields they carry.
    void userProfile() {
        QFETCH(Json, fields);
        load();
        Json frame = Json::object({{"type", "user_profile"}, {"user_id", rig().bob.uuid.toStdString()}});
        for (auto &[k, v] : fields.items()) frame[k] = v;
        QVERIFY(rig().pushAndWait(frame));
        const ContactItem &bob = *contact(rig().bob.idText());
        QTEST(bob.name, "name");
        QFETCH(std::optional<QString>, avatar);
        if (avatar && !avatar->isEmpty()) avatar = ApiConfig::getMediaUrl(*avatar); // on this run's host
        QCOMPARE(bob.avatar, avatar);
        QTEST(bob.bio, "bio");
        QCOMPARE(bob.username, std::optional<QString>(QStringLiteral("bobby")));
        QCOMPARE(contact(rig().carol.idText())->name, QStringLiteral("Carol"));
    }

    // A profile saved on the server reaches the contact list; after dispose
    // no push reaches the old list.
    void profileFromServerAndDispose() {
        load();
        testserver::testing::HttpClient bob(server());
        bob.token = server().issueToken(rig().bob.id);
        QCOMPARE(bob.put(QStringLiteral("/user/me"), Json::object({{"nickname", "Bobo"}})).code(), 0);
        QVERIFY(rig().waitUntil([&] { return contact(rig().bob.idText())->name == QStringLiteral("Bobo"); }));

        auto old = contacts();
        rig().c->invalidate(contactListProvider);
        QVERIFY(rig().pushAndWait(Json::object(
            {{"type", "user_status"}, {"user_id", rig().bob.idText().toStdString()}, {"is_online", true}})));
        QVERIFY(!old->state().last().isOnline);
        QVERIFY(contacts()->state().isEmpty()); // a fresh list starts empty
    }
};

LIRUNE_TEST_MAIN(ContactListTest)
#include "contact_list_test.moc"
