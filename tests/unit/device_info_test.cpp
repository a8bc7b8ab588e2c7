// Entries of the signed-in devices list: reading them from the wire, the
// type names and icons, and the last-active texts.
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "features/settings/models/device_info.h"
#include "test_main.h"

using namespace lirune;
namespace dt = lirune::device_texts;
using L = lirune::i18n::AppLanguage;

namespace {
// Timestamps are shifted by microseconds here. The LL suffix makes the products 64-bit: a week is
// about 6 × 10^11, far beyond 32 bits.
constexpr qint64 kMinuteUs = 60LL * 1000 * 1000;
const i18n::AppLocalizations kSimplified(L::zhCN);
}

// Every time-dependent call takes "now" as an argument, so the expected results do not depend on
// when the tests run.
class DeviceInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whole units, truncated: the boundaries of each step, and a time ahead.
    void lastActive_data() {
        QTest::addColumn<qint64>("agoUs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("language");
        // One second short of five minutes: 300,000,000 - 1,000,000 microseconds. Below five
        // minutes no number is shown.
        QTest::newRow("4:59") << (5 * kMinuteUs - 1000000) << "刚刚" << int(L::zhCN);
        QTest::newRow("5 min") << 5 * kMinuteUs << "5 分钟前" << int(L::zhCN);
        QTest::newRow("59:59") << (60 * kMinuteUs - 1000000) << "59 分钟前" << int(L::zhCN);
        QTest::newRow("1 h") << 60 * kMinuteUs << "1 小时前" << int(L::zhCN);
        // 1439 minutes divided by 60 is 23 with a remainder; rounding would give 24 hours.
        QTest::newRow("23:59") << (24 * 60 - 1) * kMinuteUs << "23 小时前" << int(L::zhCN);
        QTest::newRow("1 day") << 24 * 60 * kMinuteUs << "1 天前" << int(L::zhCN);
        // 10,079 minutes is one minute less than a week, the last whole minute still told in days:
        // 10,079 / 1440 truncates to 6.
        QTest::newRow("6 days 23 h") << (7 * 24 * 60 - 1) * kMinuteUs << "6 天前" << int(L::zhCN);
        // A negative age puts the activity three hours after "now", as a clock that runs ahead can
        // do. It reads as just now, not as a negative number.
        QTest::newRow("ahead") << -3 * 60 * kMinuteUs << "刚刚" << int(L::zhCN);
        QTest::newRow("4:59 en") << (5 * kMinuteUs - 1000000) << "just now" << int(L::en);
        QTest::newRow("5 min en") << 5 * kMinuteUs << "5 min ago" << int(L::en);
        QTest::newRow("1 h zh_TW") << 60 * kMinuteUs << "1 小時前" << int(L::zhTW);
        QTest::newRow("6 days 23 h en") << (7 * 24 * 60 - 1) * kMinuteUs << "6 d ago" << int(L::en);
    }
    void lastActive() {
        QFETCH(qint64, agoUs);
        QFETCH(QString, text);
        QFETCH(int, language);
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0)));
        // Negating the age turns "so long ago" into a shift back from now.
        QCOMPARE(dt::lastActive(now + (-agoUs), now, i18n::AppLocalizations(L::Value(language))), text);
    }

    // A week or more: the local month and day without leading zeros.
    void lastActiveDate() {
        // Built from local time because the text shows the local day; a fixed UTC moment could
        // fall on another day in some time zones.
        const QDateTime local(QDate(2026, 3, 7), QTime(9, 30));
        const Timestamp then = Timestamp::fromDateTime(local);
        // Exactly seven days is the first age shown as a date; one minute less still gives "6
        // days" above.
        QCOMPARE(dt::lastActive(then, then + 7 * 24 * 60 * kMinuteUs, kSimplified), QStringLiteral("3/7"));
        // Forty days later "now" is in April, yet the text stays 3/7: it comes from the activity,
        // not from the current day.
        QCOMPARE(dt::lastActive(then, then + 40 * 24 * 60 * kMinuteUs, kSimplified), QStringLiteral("3/7"));
    }

    void typeNames_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("language");
        QTest::newRow("ios") << "ios" << "iPhone" << int(dt::DeviceIcon::phone) << int(L::zhCN);
        // The type is matched without regard to case, as this row and "WEB" show.
        QTest::newRow("Android") << "Android" << "Android" << int(dt::DeviceIcon::androidPhone) << int(L::zhCN);
        QTest::newRow("WEB") << "WEB" << "网页版" << int(dt::DeviceIcon::globe) << int(L::zhCN);
        QTest::newRow("desktop") << "desktop" << "桌面版" << int(dt::DeviceIcon::computer) << int(L::zhCN);
        // macos is not among the known types in any spelling, so it takes the same fallback name
        // and generic icon as an empty type.
        QTest::newRow("macos") << "macos" << "未知设备" << int(dt::DeviceIcon::generic) << int(L::zhCN);
        QTest::newRow("MacOS") << "MacOS" << "未知设备" << int(dt::DeviceIcon::generic) << int(L::zhCN);
        QTest::newRow("empty") << "" << "未知设备" << int(dt::DeviceIcon::generic) << int(L::zhCN);
        QTest::newRow("web en") << "web" << "Web" << int(dt::DeviceIcon::globe) << int(L::en);
        QTest::newRow("desktop zh_TW") << "desktop" << "桌面版" << int(dt::DeviceIcon::computer) << int(L::zhTW);
        QTest::newRow("macos en") << "macos" << "Unknown Device" << int(dt::DeviceIcon::generic) << int(L::en);
        QTest::newRow("empty zh_TW") << "" << "未知裝置" << int(dt::DeviceIcon::generic) << int(L::zhTW);
    }
    void typeNames() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, icon);
        QFETCH(int, language);
        const i18n::AppLocalizations texts{L::Value(language)};
        QCOMPARE(dt::typeName(type, texts), name);
        QCOMPARE(int(dt::icon(type)), icon);
        // With no device name set, the display name falls back to the type's name in the chosen
        // language.
        DeviceInfo d;
        d.deviceType = type;
        QCOMPARE(dt::displayName(d, texts), name);
        // A name on the device wins over the type and is shown as it stands, whatever the
        // language.
        d.deviceName = QStringLiteral("工作电脑");
        QCOMPARE(dt::displayName(d, texts), QStringLiteral("工作电脑"));
    }

    // Absent keys take defaults; a missing or unreadable time is "now"; a
    // value of the wrong kind fails the entry.
    void fromJson_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("lastActiveIsNow");
        // The time given here differs from the test's fixed "now", which proves that a readable
        // time is really used.
        QTest::newRow("full") << R"({"id":3,"device_id":"d3","device_type":"ios","device_name":"x","ip":"1.2.3.4","is_current":true,"last_active":"2026-03-01T08:00:00Z"})"
                              << false << "d3" << true << false;
        QTest::newRow("empty object") << "{}" << false << "" << false << true;
        QTest::newRow("unreadable time") << R"({"device_id":"d","last_active":"yesterday"})" << false << "d" << false << true;
        QTest::newRow("null time") << R"({"device_id":"d","last_active":null})" << false << "d" << false << true;
        // For rows that fail, the last three columns are fillers: the test returns before
        // comparing them.
        QTest::newRow("numeric device_id") << R"({"device_id":7})" << true << "" << false << false;
        QTest::newRow("text is_current") << R"({"is_current":"true"})" << true << "" << false << false;
        // Text that cannot be read as a time is forgiven, but a number in its place is the wrong
        // kind and fails.
        QTest::newRow("numeric time") << R"({"last_active":12345})" << true << "" << false << false;
        QTest::newRow("not an object") << "[]" << true << "" << false << false;
    }
    void fromJson() {
        QFETCH(QString, json);
        QFETCH(bool, fails);
        QFETCH(QString, deviceId);
        QFETCH(bool, current);
        QFETCH(bool, lastActiveIsNow);
        const Timestamp now = Timestamp::fromMillis(1'780'000'000'000);
        // Every row is valid JSON, including the array, so the error expected below has to come
        // from fromJson and not from the parser.
        const Json value = Json::parse(json.toStdString());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DeviceInfo::fromJson(value, now));
            return;
        }
        const DeviceInfo d = DeviceInfo::fromJson(value, now);
        QCOMPARE(d.deviceId, deviceId);
        QCOMPARE(d.isCurrent, current);
        QCOMPARE(d.lastActive == now, lastActiveIsNow);
    }
};

LIRUNE_TEST_MAIN(DeviceInfoTest)
#include "device_info_test.moc"
