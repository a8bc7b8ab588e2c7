// A group member's row: the mute line beside a muted member, against the
// clock at the moment it is read.
#include "core/i18n/app_localizations.h"
#include "core/services/api/models/chat_member.h"
#include "fake_scheduler.h"
#include "features/profile/widgets/member_cell.h"
#include "json_read_check.h"
#include "test_main.h"

#include <limits>

using namespace lirune;

// Tests the text in two ways: as a static function given the time, which makes the limits exact,
// and through a cell that reads the time itself.
class MemberCellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void muteStatusText_data() {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<qint64>("endInSeconds"); // minimum qint64: no end time
        QTest::addColumn<QString>("text");
        const qint64 none = std::numeric_limits<qint64>::min();
        QTest::newRow("not muted") << false << none << "";
        QTest::newRow("not muted with an end") << false << qint64(3600) << "";
        QTest::newRow("without end") << true << none << "永久禁言";
        // Only the largest whole unit is shown: 183600 seconds are 2 days and 3 hours, and the
        // hours are dropped.
        QTest::newRow("2 days 3 hours") << true << qint64(2 * 86400 + 3 * 3600) << "禁言 2 天";
        QTest::newRow("exactly a day") << true << qint64(86400) << "禁言 1 天";
        QTest::newRow("a second short of a day") << true << qint64(86399) << "禁言 23 小时";
        QTest::newRow("90 minutes") << true << qint64(90 * 60) << "禁言 1 小时";
        QTest::newRow("59 min 59 s") << true << qint64(3599) << "禁言 59 分钟";
        QTest::newRow("30 seconds") << true << qint64(30) << "禁言 0 分钟";
        // An end equal to the current time still counts as muted and reads 0 minutes; the line
        // disappears once the end lies in the past, as in the next row.
        QTest::newRow("ends now") << true << qint64(0) << "禁言 0 分钟";
        QTest::newRow("ended a minute ago") << true << qint64(-60) << "";
    }
    void muteStatusText() {
        QFETCH(bool, muted);
        QFETCH(qint64, endInSeconds);
        QFETCH(QString, text);
        FakeScheduler clock;
        ChatMember m;
        m.isMuted = muted;
        // Timestamps are offset in microseconds, hence the factor of one million. The guard keeps
        // the minimum value out of the multiplication, which would overflow.
        if (endInSeconds != std::numeric_limits<qint64>::min())
            m.muteEndTime = clock.now() + endInSeconds * 1000000;
        // The language is passed explicitly, so the expected Chinese text does not depend on the
        // application's setting.
        QCOMPARE(MemberCell::muteStatusText(m, clock.now(), i18n::AppLocalizations(i18n::AppLanguage::zhCN)), text);
    }

    // The row reads the clock each time its line is asked for.
    void statusLineFollowsTheClock() {
        FakeScheduler clock;
        // 7200000000 microseconds put the end two hours ahead. The cell is built once and keeps
        // this end while the clock moves.
        const MemberCell cell(ChatMember::fromJson(test::parseTestJson(
                                  QStringLiteral(R"({"is_muted":true,"mute_end_time":"%1"})")
                                      .arg((clock.now() + 7200000000).toIsoUtc()))),
                              {});
        QCOMPARE(cell.statusLine(), QStringLiteral("离线 禁言 2 小时"));
        // advance() takes milliseconds. One more than an hour leaves 3599.999 seconds, which is 59
        // whole minutes.
        clock.advance(3600 * 1000 + 1);
        QCOMPARE(cell.statusLine(), QStringLiteral("离线 禁言 59 分钟"));
        // Now the end is one millisecond past. The mute text is gone, while the space after the
        // status word remains.
        clock.advance(3600 * 1000);
        QCOMPARE(cell.statusLine(), QStringLiteral("离线 "));
    }
};

LIRUNE_TEST_MAIN(MemberCellTest)
#include "member_cell_test.moc"
