// A local database damaged while the app runs (random bytes over pages that
// are already in the file): the first statement that meets the damage moves
// the file aside and the app goes on with a fresh one, which the open pages
// fill again from the server. Sending, receiving and the next start then work
// as with a sound file.
#include "core/services/api/auth_service.h"
#include "core/services/offline_delivery.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/user_model.h"
#include "core/services/storage/sqlite_connection.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "message_list_fixture.h"
#include "server/domain.h"
#include "shared/providers/contact_list_notifier.h"
#include "test_main.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtEndian>

using namespace lirune;
using namespace lirune::test;

namespace {

// Writes the log into the file, then random bytes over every page but the
// first (the header and the schema), and drops the pages the connection keeps
// in memory, so that its next statements read the damage.
bool damageStoredPages() {
    const auto checkpoint = awaitDb(localDatabase().runJob<void>(
        [](SqliteConnection &c) { c.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }));
    if (!checkpoint.ok()) return false;
    QFile file(localDatabase().filePath());
    if (!file.open(QIODevice::ReadWrite)) return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100) return false;
    qint64 pageSize = qFromBigEndian<quint16>(header.constData() + 16);
    if (pageSize == 1) pageSize = 65536;
    if (file.size() < 2 * pageSize) return false;
    QRandomGenerator random(20261217);
    for (qint64 at = pageSize; at < file.size(); at += pageSize) {
        QByteArray noise(pageSize, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        file.seek(at);
        file.write(noise);
    }
    file.close();
    return awaitDb(localDatabase().runJob<void>([](SqliteConnection &c) { sqlite3_db_release_memory(c.handle()); }))
        .ok();
}

QStringList storedChatIds() {
    const auto r = awaitDb(localDatabase().chatModels().findAll());
    QStringList ids;
    if (r.ok())
        for (const ChatModel &m : r.value()) ids << m.id;
    return ids;
}

QStringList storedUserIds() {
    const auto r = awaitDb(localDatabase().userModels().findAll());
    QStringList ids;
    if (r.ok())
        for (const UserModel &m : r.value()) ids << m.id;
    return ids;
}

} // namespace

class DamagedStoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;
    SignedInApp session;
    std::unique_ptr<AppContainer> &app = session.app;
    FamilyRef<MessageListNotifier> &list = session.list;

    QStringList storedTexts() {
        QStringList texts;
        for (const MessageModel &m : r->stored()) texts << m.content;
        return texts;
    }
    // Waits while the clock moves on (stores of loaded pages wait a moment).
    bool waitWithClock(const std::function<bool()> &condition) {
        return TestServer::waitUntil([&] {
            r->sched->advance(20);
            return condition();
        }, 10000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start(false));
        QVERIFY2(session.start(*r), qPrintable(session.failed));
    }
    void cleanup() {
        session.stop();
        r.reset();
    }

    void damagedFileIsReplacedAndFilledAgain() {
        r->server().addContact(r->alice.id, r->bob.id);
        r->addFromBob(3);
        auto chats = app->read(chatListProvider);
        auto contacts = app->read(contactListProvider);
        r->sched->advance(ChatListNotifier::kThrottleMs + 1);
        await(chats->initialize());
        await(contacts->initialize());
        await(list->initialize());
        const QStringList history{QStringLiteral("b2"), QStringLiteral("b1"), QStringLiteral("b0")};
        QVERIFY(waitWithClock([&] { return storedTexts() == history; }));
        QCOMPARE(storedChatIds(), QStringList{r->chat});
        QVERIFY(!storedUserIds().isEmpty());

        QVERIFY(damageStoredPages());

        // Sending: its store write meets the damage. The text goes out and is
        // stored in the fresh file, next to what the open pages fetched again.
        await(list->sendTextMessage(QStringLiteral("after the damage")));
        QVERIFY(TestServer::waitUntil([] { return test::logContains(QStringLiteral("[DB] Damaged local database moved aside")); }));
        QVERIFY(TestServer::waitUntil([&] { return list->state().first().status == MessageStatus::sent; }));
        QVERIFY(waitWithClock([&] {
            return storedTexts() == QStringList({QStringLiteral("after the damage")}) + history;
        }));
        QCOMPARE(storedChatIds(), QStringList{r->chat});
        QVERIFY(!storedUserIds().isEmpty());
        QCOMPARE(chats->state().regularChats.size(), 1);
        QCOMPARE(contacts->state().size(), 1);

        // Receiving.
        r->server().addMessage(r->chat, r->bob.id, QStringLiteral("got it"), true);
        QVERIFY(waitWithClock([&] { return storedTexts().value(0) == QStringLiteral("got it"); }));

        // The next start opens the fresh file as it is; the damaged one stays aside.
        list.reset();
        AppContainer::setCurrent(nullptr);
        app.reset();
        r->settle();
        const QString folder = QFileInfo(localDatabase().filePath()).absolutePath();
        localDatabase().close();
        QVERIFY(awaitDb(localDatabase().open(folder)).ok());
        QCOMPARE(storedTexts(), QStringList({QStringLiteral("got it"), QStringLiteral("after the damage")}) + history);
        QCOMPARE(storedChatIds(), QStringList{r->chat});
        const QStringList aside = QDir(folder).entryList({LocalDatabase::fileName() + QStringLiteral(".broken-*")});
        QVERIFY(!aside.isEmpty());
    }
};

LIRUNE_TEST_MAIN(DamagedStoreTest)
#include "damaged_store_test.moc"
