// Entries of the signed-in devices list: reading them from the wire, the
// type names and icons, and the last-active texts.
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "features/settings/models/device_info.h"
#include "test_main.h"

using namespace lirune;
namespace dt = lirune::device_texts;

namespace {
constexpr qint64 kMinuteUs = 60LL * 1000 * 1000;
}

class DeviceInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whole units, truncated: the boundaries of each step, and a time ahead.
    void lastActive_data() {
        QTest::addColumn<qint64>("agoUs");
        QTest::addColumn<QString>("text");
        QTest::newRow("4:59") << (5 * kMinuteUs - 1000000) << "刚刚";
        QTest::newRow("5 min") << 5 * kMinuteUs << "5 分钟前";
        QTest::newRow("59:59") << (60 * kMinuteUs - 1000000) << "59 分钟前";
        QTest::newRow("1 h") << 60 * kMinuteUs << "1 小时前";
        QTest::newRow("23:59") << (24 * 60 - 1) * kMinuteUs << "23 小时前";
        QTest::newRow("1 day") << 24 * 60 * kMinuteUs << "1 天前";
        QTest::newRow("6 days 23 h") << (7 * 24 * 60 - 1) * kMinuteUs << "6 天前";
        QTest::newRow("ahead") << -3 * 60 * kMinuteUs << "刚刚";
    }
    void lastActive() {
        QFETCH(qint64, agoUs);
        QFETCH(QString, text);
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0)));
        QCOMPARE(dt::lastActive(now + (-agoUs), now), text);
    }

    // A week or more: the local month and day without leading zeros.
    void lastActiveDate() {
        const QDateTime local(QDate(2026, 3, 7), QTime(9, 30));
        const Timestamp then = Timestamp::fromDateTime(local);
        QCOMPARE(dt::lastActive(then, then + 7 * 24 * 60 * kMinuteUs), QStringLiteral("3/7"));
        QCOMPARE(dt::lastActive(then, then + 40 * 24 * 60 * kMinuteUs), QStringLiteral("3/7"));
    }

    void typeNames_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        QTest::newRow("ios") << "ios" << "iPhone" << int(dt::DeviceIcon::phone);
        QTest::newRow("Android") << "Android" << "Android" << int(dt::DeviceIcon::androidPhone);
        QTest::newRow("WEB") << "WEB" << "网页版" << int(dt::DeviceIcon::globe);
        QTest::newRow("desktop") << "desktop" << "桌面版" << int(dt::DeviceIcon::computer);
        QTest::newRow("macos") << "macos" << "未知设备" << int(dt::DeviceIcon::generic);
        QTest::newRow("MacOS") << "MacOS" << "未知设备" << int(dt::DeviceIcon::generic);
        QTest::newRow("empty") << "" << "未知设备" << int(dt::DeviceIcon::generic);
    }
    void typeNames() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, icon);
        QCOMPARE(dt::typeName(type), name);
        QCOMPARE(int(dt::icon(type)), icon);
        DeviceInfo d;
        d.deviceType = type;
        QCOMPARE(dt::displayName(d), name);
        d.deviceName = QStringLiteral("工作电脑");
        QCOMPARE(dt::displayName(d), QStringLiteral("工作电脑"));
    }

    // Absent keys take defaults; a missing or unreadable time is "now"; a
    // value of the wrong kind fails the entry.
    void fromJson_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("lastActiveIsNow");
        QTest::newRow("full") << R"({"id":3,"device_id":"d3","device_type":"ios","device_name":"x","ip":"1.2.3.4","is_current":true,"last_active":"2026-03-01T08:00:00Z"})"
                              << false << "d3" << true << false;
        QTest::newRow("empty object") << "{}" << false << "" << false << true;
        QTest::newRow("unreadable time") << R"({"device_id":"d","last_active":"yesterday"})" << false << "d" << false << true;
        QTest::newRow("null time") << R"({"device_id":"d","last_active":null})" << false << "d" << false << true;
        QTest::newRow("numeric device_id") << R"({"device_id":7})" << true << "" << false << false;
        QTest::newRow("text is_current") << R"({"is_current":"true"})" << true << "" << false << false;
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
