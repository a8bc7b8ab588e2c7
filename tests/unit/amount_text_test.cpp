/*
 * Checks the text rules behind amount entry: how one key changes the text, how a finished text
 * becomes cents, and how a count is read. Key sequences run through typeAmount, which passes the
 * result of each applyKey call to the next, so the text itself is the only state. A key that does
 * not fit leaves the text as it was, and a text that is no amount parses to zero.
 */
#include <QObject>

#include "features/wallet/utils/amount_text.h"
#include "test_main.h"

using namespace lirune;

// Keys are written one character each, "<" for delete.
static QString typeAmount(QString text, const QString &keys) {
    for (QChar k : keys)
        text = AmountText::applyKey(text, k == QLatin1Char('<') ? QStringLiteral("delete") : QString(k));
    return text;
}

class AmountTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "" << "125" << "125";
        QTest::newRow("ninth integer digit ignored") << "" << "123456789" << "12345678";
        // The limit of eight applies to the integer part alone, so the point and two decimals
        // still fit.
        QTest::newRow("point and decimals after eight digits") << "" << "12345678.99" << "12345678.99";
        QTest::newRow("third decimal ignored") << "" << "1.234" << "1.23";
        QTest::newRow("point on empty") << "" << "." << "0.";
        QTest::newRow("second point ignored") << "" << "1.5." << "1.5";
        QTest::newRow("point after decimals ignored") << "" << "1..2" << "1.2";
        // The point on an empty text gives "0.", and delete then takes one character, leaving the
        // zero that was filled in.
        QTest::newRow("delete on 0.") << "" << ".<" << "0";
        QTest::newRow("delete on empty") << "" << "<<" << "";
        // "1.23" is full; delete makes it "1.2", which has room for the 4.
        QTest::newRow("delete frees a decimal place") << "" << "1.23<4" << "1.24";
        QTest::newRow("leading zeros kept") << "" << "05" << "05";
        QTest::newRow("starts from the page's text") << "12" << "3" << "123";
        // Leading zeros count towards the eight digits, so the 9 is refused.
        QTest::newRow("eight zeros then a digit") << "" << "000000009" << "00000000";
    }
    void keys() {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QCOMPARE(typeAmount(start, keys), expected);
    }

    void unknownKeysChangeNothing() {
        // "1.2" has room for one more digit, so a wrongly accepted key would show. "12" fails
        // because a key is a single character, and the last one is a digit outside ASCII.
        for (const char *k : {"a", "-", "", "12", "٣"})
            QCOMPARE(AmountText::applyKey(QStringLiteral("1.2"), QString::fromUtf8(k)), QStringLiteral("1.2"));
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("point only") << "." << qint64(0);
        QTest::newRow("zero point") << "0." << qint64(0);
        QTest::newRow("trailing point") << "12." << qint64(1200);
        QTest::newRow("leading zero") << "05" << qint64(500);
        QTest::newRow("one decimal") << "0.5" << qint64(50);
        QTest::newRow("two decimals") << "12.34" << qint64(1234);
        QTest::newRow("a cent") << "0.01" << qint64(1);
        // Eight integer digits and two decimals give 9999999999 cents, which is more than 32 bits
        // can hold.
        QTest::newRow("largest") << "99999999.99" << qint64(9999999999);
        // The nearest double to 1.005 lies slightly below it, so multiplying that by 100 and
        // rounding would give 100, not 101.
        QTest::newRow("third decimal rounds up") << "1.005" << qint64(101);
        QTest::newRow("third decimal rounds down") << "1.004" << qint64(100);
        // A bad character voids the whole text; the leading 1 is not kept.
        QTest::newRow("letters") << "1a" << qint64(0);
        QTest::newRow("sign") << "-5" << qint64(0);
        QTest::newRow("two points") << "1.2.3" << qint64(0);
        QTest::newRow("too long to hold") << "1234567890123456" << qint64(0);
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(AmountText::parse(text).cents, cents);
    }

    void count_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count");
        // An empty text means a count of one, while a typed "0" stays 0, so the two must not be
        // treated alike.
        QTest::newRow("empty") << "" << qint64(1);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("five") << "5" << qint64(5);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        // A number too large for qint64 falls back to 1, the same as an empty text.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(1);
    }
    void count() {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        QCOMPARE(AmountText::parseCount(text), count);
    }
};

LIRUNE_TEST_MAIN(AmountTextTest)
#include "amount_text_test.moc"
