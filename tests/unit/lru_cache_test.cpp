#include "core/utils/lru_cache.h"
#include "test_main.h"

using namespace lirune;

class LruCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Beyond the budget the least recently used go first: a value found
    // again is used anew, a key put in again costs only its new value, and
    // one value dearer than the whole budget still stays on its own.
    void dropsTheLeastRecentlyUsed() {
        LruCache<QString> cache(10, [](const QString &v) { return qint64(v.size()); });
        cache.insert(QStringLiteral("a"), QStringLiteral("aaaa"));
        cache.insert(QStringLiteral("b"), QStringLiteral("bbbb"));
        QVERIFY(cache.find(QStringLiteral("a")));
        cache.insert(QStringLiteral("c"), QStringLiteral("cccc")); // 12 > 10: "b" goes, not "a"
        QVERIFY(!cache.find(QStringLiteral("b")));
        QCOMPARE(*cache.find(QStringLiteral("a")), QStringLiteral("aaaa"));
        QCOMPARE(cache.total(), 8);

        cache.insert(QStringLiteral("c"), QStringLiteral("cc"));
        QCOMPARE(cache.count(), 2);
        QCOMPARE(cache.total(), 6);
        QCOMPARE(*cache.find(QStringLiteral("c")), QStringLiteral("cc"));

        cache.insert(QStringLiteral("d"), QString(20, QLatin1Char('d')));
        QCOMPARE(cache.count(), 1);
        QVERIFY(cache.find(QStringLiteral("d")));
        QCOMPARE(cache.total(), 20);
    }

    // Without a cost the budget counts values.
    void countsByDefault() {
        LruCache<int> cache(2);
        for (int i = 0; i < 5; ++i) cache.insert(QString::number(i), i);
        QCOMPARE(cache.count(), 2);
        QVERIFY(!cache.find(QStringLiteral("2")));
        QCOMPARE(*cache.find(QStringLiteral("3")), 3);
        QCOMPARE(*cache.find(QStringLiteral("4")), 4);
    }

    // Removing a key gives its cost back to the budget, so what follows is
    // not dropped early; asking whether a key is held does not make it
    // recently used; clearing leaves nothing and costs nothing.
    void removeAndClearGiveBackTheBudget() {
        LruCache<QString> cache(8, [](const QString &v) { return qint64(v.size()); });
        cache.insert(QStringLiteral("a"), QStringLiteral("aaaa"));
        cache.insert(QStringLiteral("b"), QStringLiteral("bbbb"));
        cache.remove(QStringLiteral("b"));
        cache.remove(QStringLiteral("missing"));
        QCOMPARE(cache.total(), 4);
        cache.insert(QStringLiteral("c"), QStringLiteral("cccc"));
        QVERIFY(cache.contains(QStringLiteral("a"))); // asked, yet still the least recently used
        QVERIFY(!cache.contains(QStringLiteral("b")));

        cache.insert(QStringLiteral("d"), QStringLiteral("dd"));
        QVERIFY(!cache.contains(QStringLiteral("a")));
        QVERIFY(cache.contains(QStringLiteral("c")));

        cache.clear();
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.total(), 0);
        QVERIFY(!cache.find(QStringLiteral("c")));
        cache.insert(QStringLiteral("e"), QStringLiteral("eeeeeeee"));
        QCOMPARE(cache.count(), 1);
    }
};

LIRUNE_TEST_MAIN(LruCacheTest)
#include "lru_cache_test.moc"
