/*
 * Checks reading and writing of ISO 8601 times with microsecond precision. Texts are parsed to an
 * instant and printed again in UTC or local form, and instants are printed and parsed back. The
 * process is put into the New York zone before the first test, and the local cases rely on that.
 * Text without a zone is read as local time, text with one as an exact instant.
 */
#include "core/json/timestamp.h"
#include "test_main.h"

#include <ctime>

using lirune::Timestamp;

class TimestampTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A zone with an offset and daylight saving, so local forms are not UTC in disguise.
        qputenv("TZ", "America/New_York");
        // The C library keeps its own copy of the zone; this makes it read the changed TZ before a
        // local time is worked out.
        tzset();
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("utc"); // expected instant, "local:<wall time>" for zone-less forms

        QTest::newRow("Z") << "2024-03-05T10:20:30Z" << true << "2024-03-05T10:20:30.000Z";
        QTest::newRow("lower z") << "2024-03-05t10:20:30z" << true << "2024-03-05T10:20:30.000Z";
        // The offset is subtracted to reach UTC: 10:20:30 minus 8 hours is 02:20:30. In the next
        // row, subtracting -01:30 adds it and gives 11:50:30.
        QTest::newRow("offset +hh:mm") << "2024-03-05T10:20:30+08:00" << true << "2024-03-05T02:20:30.000Z";
        QTest::newRow("offset -hhmm") << "2024-03-05T10:20:30-0130" << true << "2024-03-05T11:50:30.000Z";
        QTest::newRow("offset +hh") << "2024-03-05T10:20:30+02" << true << "2024-03-05T08:20:30.000Z";
        QTest::newRow("blank separator") << "2024-03-05 10:20:30Z" << true << "2024-03-05T10:20:30.000Z";
        QTest::newRow("millis") << "2024-03-05T10:20:30.123Z" << true << "2024-03-05T10:20:30.123Z";
        QTest::newRow("micros") << "2024-03-05T10:20:30.123456Z" << true << "2024-03-05T10:20:30.123456Z";
        // Digits past the sixth are dropped, not rounded: rounding .123456789 would give .123457.
        QTest::newRow("nanos cut") << "2024-03-05T10:20:30.123456789Z" << true << "2024-03-05T10:20:30.123456Z";
        // The digits are a decimal fraction, not a count of milliseconds, so .5 is 500 ms and, in
        // the next row, ,25 is 250 ms.
        QTest::newRow("one digit fraction") << "2024-03-05T10:20:30.5Z" << true << "2024-03-05T10:20:30.500Z";
        QTest::newRow("comma fraction") << "2024-03-05T10:20:30,25Z" << true << "2024-03-05T10:20:30.250Z";
        QTest::newRow("basic format") << "20240305T102030Z" << true << "2024-03-05T10:20:30.000Z";
        QTest::newRow("no seconds") << "2024-03-05T10:20Z" << true << "2024-03-05T10:20:00.000Z";
        QTest::newRow("date only is local") << "2024-03-05" << true << "local:2024-03-05T00:00:00.000";
        QTest::newRow("no zone is local") << "2024-03-05T10:20:30.000001" << true << "local:2024-03-05T10:20:30.000001";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true << "2024-02-29T00:00:00.000Z";

        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("garbage") << "yesterday" << false << "";
        QTest::newRow("bad month") << "2024-13-05T10:20:30Z" << false << "";
        QTest::newRow("not a leap day") << "2023-02-29T00:00:00Z" << false << "";
        // Hour 24 is refused even where it would mean the midnight that ends the day.
        QTest::newRow("hour 24") << "2024-03-05T24:00:00Z" << false << "";
        QTest::newRow("minute 60") << "2024-03-05T10:60:00Z" << false << "";
        QTest::newRow("trailing text") << "2024-03-05T10:20:30Zx" << false << "";
        // Colons are used throughout the time or not at all; the half-and-half form is refused.
        QTest::newRow("mixed colons") << "2024-03-05T10:2030Z" << false << "";
        QTest::newRow("empty fraction") << "2024-03-05T10:20:30.Z" << false << "";
        QTest::newRow("bad separator") << "2024-03-05X10:20:30Z" << false << "";
        QTest::newRow("offset 25h") << "2024-03-05T10:20:30+25:00" << false << "";
        QTest::newRow("half date") << "2024-03" << false << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, utc);
        const auto t = Timestamp::parseIso8601(text);
        QCOMPARE(t.has_value(), ok);
        // A refused text leaves no value, and the lines below would dereference it.
        if (!ok) return;
        // The mark "local:" is six characters long, and mid(6) leaves the wall time after it.
        if (utc.startsWith(QLatin1String("local:"))) QCOMPARE(t->toIsoLocal(), utc.mid(6));
        else QCOMPARE(t->toIsoUtc(), utc);
    }

    void formatRoundTrip_data() {
        QTest::addColumn<qint64>("micros");
        QTest::newRow("epoch") << qint64(0);
        // This is 2024-03-05T10:20:30.123456Z, the instant of the "micros" row above.
        QTest::newRow("micro precision") << qint64(1709634030123456);
        QTest::newRow("whole millis") << qint64(1709634030123000);
        // 1.5 ms before the epoch is 1969-12-31T23:59:59.998500Z. The seconds must round down, not
        // towards zero, or the fraction would come out negative.
        QTest::newRow("before epoch") << qint64(-1500);
    }
    void formatRoundTrip() {
        QFETCH(qint64, micros);
        const Timestamp t = Timestamp::fromMicros(micros);
        QCOMPARE(Timestamp::parseIso8601(t.toIsoUtc())->micros(), micros);
        // The local text carries no zone, so this works only while the wall time is unambiguous.
        // No row falls into the hour that repeats when daylight saving ends.
        QCOMPARE(Timestamp::parseIso8601(t.toIsoLocal())->micros(), micros);
    }

    void localWallTimeFollowsZone() {
        // The same wall time read with and without a zone differs by the local offset.
        const auto local = Timestamp::parseIso8601(u"2024-07-01T12:00:00");
        const auto utc = Timestamp::parseIso8601(u"2024-07-01T12:00:00Z");
        // New York is at -4 hours in July, so local noon is 16:00 UTC and the difference is -14400
        // seconds, negative like the offset.
        const qint64 offsetSec = local->toLocal().offsetFromUtc();
        QCOMPARE(utc->micros() - local->micros(), offsetSec * 1000000);
    }
};

LIRUNE_TEST_MAIN(TimestampTest)
#include "timestamp_test.moc"
