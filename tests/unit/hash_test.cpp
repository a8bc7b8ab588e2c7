#include "core/utils/hash.h"
#include "core/utils/path_segment.h"
#include "test_main.h"

#include <QRegularExpression>

using namespace lirune;

class HashTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fastHash_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << QString() << qint64(-3750763034362895579LL);
        QTest::newRow("abc") << QStringLiteral("abc") << qint64(-1983763625871892739LL);
        // Reference values computed by FNV-1a 64 over the big-endian UTF-16 bytes.
        QTest::newRow("cjk") << QStringLiteral("你好") << referenceHash(QStringLiteral("你好"));
        QTest::newRow("surrogate pair") << QStringLiteral("a😀") << referenceHash(QStringLiteral("a😀"));
    }
    void fastHash() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(lirune::fastHash(text), expected);
        QCOMPARE(recordId(text), expected);
    }

    void surrogatePairIsTwoUnits() {
        // U+1F600 is D83D DE00: the hash equals hashing those four bytes in order.
        const QString s = QStringLiteral("😀");
        QCOMPARE(s.size(), 2);
        quint64 h = 0xcbf29ce484222325ULL;
        for (quint8 b : {quint8(0xD8), quint8(0x3D), quint8(0xDE), quint8(0x00)}) {
            h ^= b;
            h *= 0x100000001b3ULL;
        }
        QCOMPARE(lirune::fastHash(s), qint64(h));
    }

    // The vectors every per-id spread of the application shares (sender
    // colour index = hash % 8, and so on).
    void textHash30_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("expected");
        QTest::newRow("abc") << QStringLiteral("abc") << 756227931u;
        QTest::newRow("12345") << QStringLiteral("12345") << 548289884u;
        QTest::newRow("empty is never 0") << QString() << 1u;
    }
    void textHash30() {
        QFETCH(QString, text);
        QFETCH(uint, expected);
        QCOMPARE(lirune::textHash30(text), quint32(expected));
    }

    void textHash30KeepsThirtyBits() {
        // A surrogate pair counts as two units; the result stays below 2^30.
        for (const QString s : {QStringLiteral("😀"), QStringLiteral("群组-42"), QString(500, QChar(0xFFFF))})
            QVERIFY(lirune::textHash30(s) < (1u << 30));
    }

    void caseMatters() { QVERIFY(lirune::fastHash(u"Chat-1") != lirune::fastHash(u"chat-1")); }

    void uuidV4Form() {
        static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const QString a = uuidV4(), b = uuidV4();
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != b);
    }

    void sha1() {
        QCOMPARE(sha1Hex(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QCOMPARE(sha1Hex(QString()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    }

    void pathSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected"); // "!" = refused
        QTest::newRow("uuid unchanged") << "1b4e28ba-2fa1-11d2-883f-0016d3cca427" << "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
        QTest::newRow("digits") << "42" << "42";
        QTest::newRow("slash encoded") << "a/../b" << "a%2F..%2Fb";
        QTest::newRow("query chars encoded") << "a?x=1#f" << "a%3Fx%3D1%23f";
        QTest::newRow("percent encoded") << "100%" << "100%25";
        QTest::newRow("non-ascii") << "群" << "%E7%BE%A4";
        QTest::newRow("empty refused") << "" << "!";
        QTest::newRow("dot refused") << "." << "!";
        QTest::newRow("dot-dot refused") << ".." << "!";
    }
    void pathSegment() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const auto got = encodePathSegment(id);
        QCOMPARE(got.value_or(QStringLiteral("!")), expected);
    }

private:
    static qint64 referenceHash(const QString &s) {
        // Independent form: UTF-16BE bytes, then textbook FNV-1a.
        QByteArray bytes;
        for (QChar c : s) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xFF));
        }
        quint64 h = 0xcbf29ce484222325ULL;
        for (char b : bytes) {
            h ^= quint8(b);
            h *= 0x100000001b3ULL;
        }
        return qint64(h);
    }
};

LIRUNE_TEST_MAIN(HashTest)
#include "hash_test.moc"
