/*
 * Checks when the container creates, shares and disposes services. The providers and families
 * below build a Service that logs its creation and disposal to one global list, and the tests
 * compare that list or the object addresses. Plain providers are read, while family members are
 * watched through references whose release starts the keep-alive time. Tests that depend on time
 * pass in a fake scheduler and move it by hand.
 */
#include "core/di/app_container.h"
#include "fake_scheduler.h"
#include "test_main.h"

using namespace lirune;

namespace {

QStringList g_events;

// Disposal is logged by dispose(), not by a destructor, so the log shows when the container lets
// go of a service even if a test still holds a pointer to it.
struct Service {
    QString name;
    explicit Service(QString n) : name(std::move(n)) { g_events << QStringLiteral("create ") + name; }
    void dispose() { g_events << QStringLiteral("dispose ") + name; }
};

const Provider<Service> baseProvider{"base", [](AppContainer &) { return std::make_shared<Service>(QStringLiteral("base")); }};
// Reading base inside the factory means base is finished before top is logged. Reverse order then
// disposes top while base is still usable.
const Provider<Service> topProvider{"top", [](AppContainer &c) {
                                        c.read(baseProvider); // depends on base
                                        return std::make_shared<Service>(QStringLiteral("top"));
                                    }};

// The three families differ only in their keep-alive: 30 seconds, none and forever. The key
// becomes part of the name, so the log tells members apart.
const Family<Service, QString> listFamily{
    "list", [](AppContainer &, const QString &k) { return std::make_shared<Service>(QStringLiteral("list ") + k); },
    KeepAlive::seconds(30)};
const Family<Service, QString> detailFamily{
    "detail", [](AppContainer &, const QString &k) { return std::make_shared<Service>(QStringLiteral("detail ") + k); },
    KeepAlive::none()};
const Family<Service, QString> keptFamily{
    "kept", [](AppContainer &, const QString &k) { return std::make_shared<Service>(QStringLiteral("kept ") + k); },
    KeepAlive::always()};

} // namespace

class AppContainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The log is global, so without this the events of one test would show up in the next.
    void init() { g_events.clear(); }

    void singletonsAreLazyAndShared() {
        AppContainer c;
        // peek looks without creating; otherwise the single creation logged below could come from
        // here.
        QVERIFY(!c.peek(baseProvider));
        auto a = c.read(baseProvider);
        auto b = c.read(baseProvider);
        QCOMPARE(a.get(), b.get());
        QCOMPARE(g_events, QStringList{QStringLiteral("create base")});
    }

    void disposeRunsInReverseCreationOrder() {
        {
            AppContainer c;
            c.read(topProvider);
            // The reader leaves at once, but the 30 seconds have not passed, so the member is
            // still alive when the container ends and is disposed first, as the newest.
            c.watch(listFamily, QStringLiteral("a")).reset();
        }
        QCOMPARE(g_events, (QStringList{QStringLiteral("create base"), QStringLiteral("create top"),
                                        QStringLiteral("create list a"), QStringLiteral("dispose list a"),
                                        QStringLiteral("dispose top"), QStringLiteral("dispose base")}));
    }

    void invalidateDisposesAndRecreates() {
        AppContainer c;
        // Holding on to the first service keeps its memory in use, so the second cannot get the
        // same address and make the comparison below fail by chance.
        auto first = c.read(baseProvider);
        c.invalidate(baseProvider);
        auto second = c.read(baseProvider);
        QVERIFY(first.get() != second.get());
        QCOMPARE(g_events, (QStringList{QStringLiteral("create base"), QStringLiteral("dispose base"),
                                        QStringLiteral("create base")}));
    }

    void overrideReplacesWhatIsCreated() {
        AppContainer c;
        auto fake = std::make_shared<Service>(QStringLiteral("fake"));
        c.override(baseProvider, fake);
        // Comparing addresses shows that the very object passed in comes back, not a copy.
        QCOMPARE(c.read(baseProvider).get(), fake.get());
    }

    // keep-alive in ms after the last reader leaves; -1 = "never disposed"
    void keepAlive_data() {
        QTest::addColumn<int>("family"); // 0 list (30 s), 1 detail (none), 2 kept (always)
        QTest::addColumn<qint64>("aliveUntil");
        QTest::newRow("30 s") << 0 << qint64(30000);
        QTest::newRow("none") << 1 << qint64(0);
        QTest::newRow("always") << 2 << qint64(-1);
    }
    void keepAlive() {
        QFETCH(int, family);
        QFETCH(qint64, aliveUntil);
        const Family<Service, QString> &f = family == 0 ? listFamily : family == 1 ? detailFamily : keptFamily;
        // Declared before the container so that it is destroyed after it.
        FakeScheduler s;
        AppContainer c(s);
        const QString key = QStringLiteral("chat-1");
        {
            auto r1 = c.watch(f, key);
            auto r2 = c.watch(f, key);
            QCOMPARE(r1.get(), r2.get());
        }
        // Both readers are gone, yet even the family without keep-alive is still there: disposal
        // is left to the scheduler and does not happen inside the release.
        QVERIFY(c.peek(f, key));
        if (aliveUntil < 0) {
            s.advance(3600 * 1000);
            QVERIFY(c.peek(f, key));
            return;
        }
        if (aliveUntil > 0) {
            // Stops at 29999 ms, where the member must still exist; the one further millisecond
            // reaches 30000 and ends it.
            s.advance(aliveUntil - 1);
            QVERIFY(c.peek(f, key));
            s.advance(1);
        } else {
            // With no keep-alive there is no time to wait for, only the pending work to run.
            s.flush();
        }
        QVERIFY(!c.peek(f, key));
        QVERIFY(g_events.contains(QStringLiteral("dispose %1 chat-1").arg(family == 0 ? "list" : "detail")));
    }

    void newReaderCancelsKeepAlive() {
        FakeScheduler s;
        AppContainer c(s);
        c.watch(listFamily, QStringLiteral("x")).reset();
        s.advance(20000);
        // Comes back after 20 of the 30 seconds. If the old timer kept running, it would dispose
        // the member 10 seconds into the next advance.
        auto again = c.watch(listFamily, QStringLiteral("x"));
        s.advance(60000);
        QVERIFY(c.peek(listFamily, QStringLiteral("x")));
        QCOMPARE(g_events.count(QStringLiteral("create list x")), 1);
        again.reset();
        // The second release starts a full 30 seconds again, not the 10 that were left.
        s.advance(30000);
        QVERIFY(!c.peek(listFamily, QStringLiteral("x")));
    }

    void invalidateFamilyDisposesEveryMember() {
        FakeScheduler s;
        AppContainer c(s);
        // "a" still has a reader and "b" is waiting out its keep-alive; invalidating must dispose
        // both at once.
        auto a = c.watch(listFamily, QStringLiteral("a"));
        c.watch(listFamily, QStringLiteral("b")).reset();
        c.invalidate(listFamily);
        QVERIFY(!c.peek(listFamily, QStringLiteral("a")));
        QVERIFY(g_events.contains(QStringLiteral("dispose list a")));
        QVERIFY(g_events.contains(QStringLiteral("dispose list b")));
        // The old reader releasing later must not touch the new generation.
        auto fresh = c.watch(listFamily, QStringLiteral("a"));
        // This reference belongs to the disposed member. If its release counted against the new
        // one under the same key, that would lose its reader and be gone within the 60 seconds
        // below.
        a.reset();
        s.advance(60000);
        QVERIFY(c.peek(listFamily, QStringLiteral("a")));
        QCOMPARE(fresh.get(), c.peek(listFamily, QStringLiteral("a")).get());
    }

    void readerOutlivingContainerIsHarmless() {
        // Declared outside the block, so the container is destroyed while the reader is still
        // held, and the release then has to work without it.
        FamilyRef<Service> ref;
        {
            AppContainer c;
            ref = c.watch(listFamily, QStringLiteral("z"));
        }
        ref.reset();
        QVERIFY(g_events.contains(QStringLiteral("dispose list z")));
    }
};

LIRUNE_TEST_MAIN(AppContainerTest)
#include "app_container_test.moc"
