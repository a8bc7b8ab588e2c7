// The rules behind the settings home: the device count of an answer, the
// devices row's value, the masked phone and the card's lines, the version
// texts, and the text of the user's own QR code read back from its picture.
#include "core/json/json.h"
#include "core/services/api/api_response.h"
#include "core/services/api/models/user.h"
#include "features/settings/providers/app_version_provider.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/settings_texts.h"
#include "shared/widgets/qr_code_image.h"
#include "test_main.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace lirune;
namespace st = lirune::settings_texts;

namespace {

// Fills in just the fields that the tested texts read. A phone left out (nullopt) and an empty one
// are different inputs here, and the card tests expect the same text for both.
User settingsUser(const QString &id, const QString &uuid, const QString &username, const QString &nickname,
                  std::optional<QString> phone = std::nullopt) {
    User u;
    u.id = id;
    u.uuid = uuid;
    u.username = username;
    u.nickname = nickname;
    u.phone = std::move(phone);
    return u;
}

// Gives an empty string when no code can be read, so the caller's comparison fails instead of
// passing unnoticed.
QString decodeSettingsQr(const QImage &image) {
    // ImageFormat::Lum means one brightness byte per pixel, which is the layout of Grayscale8.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into grey's pixels, so grey has to live until ReadBarcode is done. The
    // row length is passed because QImage pads its rows to 4 bytes: a row of 250 pixels takes 252
    // bytes, and without it each row would be read slightly shifted.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

} // namespace

// Every test calls a plain function with made-up input and compares the finished text, so no
// server, settings page or signed-in user is needed. Languages travel through the tables as int
// and are turned back into AppLanguage in the test slot. The QR test goes furthest: it builds the
// text, draws it, and decodes the picture again.
class SettingsTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // The LL suffixes are needed: QTest checks the type of each streamed value against its column,
    // and a plain 0 would be an int, not a qint64.
    void deviceCount_data() {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("count");
        QTest::newRow("only the current device") << 0LL << R"({"devices":[{"id":1,"is_current":true}]})" << 0;
        QTest::newRow("two others and this one")
            << 0LL << R"({"devices":[{"is_current":false},{"is_current":true},{"is_current":false}]})" << 2;
        QTest::newRow("no is_current counts as another") << 0LL << R"({"devices":[{"id":1},{"is_current":true}]})" << 1;
        // Only a JSON true marks the current device. The string "true" and the number 1 do not, so
        // both entries are counted.
        QTest::newRow("is_current not a boolean counts as another")
            << 0LL << R"({"devices":[{"is_current":"true"},{"is_current":1}]})" << 2;
        QTest::newRow("no devices list") << 0LL << R"({})" << 0;
        QTest::newRow("empty list") << 0LL << R"({"devices":[]})" << 0;
        // Parsed into a JSON null, unlike the empty text of the last row, which leaves the
        // answer's data unset.
        QTest::newRow("null data") << 0LL << "null" << 0;
        // The body lists another device, yet the result is 0: a code other than success outweighs
        // whatever data came with it.
        QTest::newRow("refused") << 401LL << R"({"devices":[{"is_current":false}]})" << 0;
        QTest::newRow("client failure") << -1LL << "" << 0;
    }
    void deviceCount() {
        QFETCH(qint64, code);
        QFETCH(QString, data);
        QFETCH(int, count);
        ApiResponse<Json> answer(code, QStringLiteral("m"));
        if (!data.isEmpty()) answer.data = parseJson(data);
        QCOMPARE(countOtherDevices(answer), count);
    }

    void deviceCountText_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("value"); // -1: none (an error)
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("none, Simplified") << false << 0 << int(i18n::AppLanguage::zhCN) << "0 台设备";
        QTest::newRow("two, Traditional") << false << 2 << int(i18n::AppLanguage::zhTW) << "2 台裝置";
        QTest::newRow("two, English") << false << 2 << int(i18n::AppLanguage::en) << "2 devices";
        QTest::newRow("loading") << true << -1 << int(i18n::AppLanguage::en) << "...";
        // A value of 3 is already there, but loading takes precedence and the dots are shown.
        QTest::newRow("fetched again") << true << 3 << int(i18n::AppLanguage::zhCN) << "...";
        // Having no value after loading reads as one device. A real 0 must stay 0, as in the first
        // row, so "none" and zero may not be merged.
        QTest::newRow("error, Chinese") << false << -1 << int(i18n::AppLanguage::zhCN) << "1 台设备";
        QTest::newRow("error, Traditional") << false << -1 << int(i18n::AppLanguage::zhTW) << "1 台裝置";
        QTest::newRow("error, English") << false << -1 << int(i18n::AppLanguage::en) << "1 device";
    }
    void deviceCountText() {
        QFETCH(bool, loading);
        QFETCH(int, value);
        QFETCH(int, language);
        QFETCH(QString, text);
        // Turns the table's -1 into an empty optional; 0 and above are passed on as real counts.
        const st::DeviceCount count{loading, value < 0 ? std::nullopt : std::optional<int>(value)};
        QCOMPARE(st::deviceCountText(count, i18n::AppLanguage(i18n::AppLanguage::Value(language))), text);
    }

    void cardLines_data() {
        QTest::addColumn<std::optional<User>>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second");
        QTest::newRow("no user") << std::optional<User>() << "未登录" << "未绑定手机";
        // Eleven characters: the first 3 (138) and the last 4 (5678) stay, with four stars between
        // them.
        QTest::newRow("nickname and 11-digit phone")
            << std::optional(settingsUser("7", "u-7", "alice_1", "Alice", QStringLiteral("13812345678"))) << "Alice"
            << "138****5678  •  @alice_1";
        // Ten characters are still shown in full; together with the row above this fixes where
        // masking begins.
        QTest::newRow("empty nickname shows the user name, 10-digit phone in full")
            << std::optional(settingsUser("7", "u-7", "alice_1", "", QStringLiteral("1381234567"))) << "alice_1"
            << "1381234567  •  @alice_1";
        // The plus sign counts as a character, so "+86" are the first three. Seven characters are
        // hidden here, but the number of stars stays four and does not give away the length.
        QTest::newRow("longer phone keeps first 3 and last 4")
            << std::optional(settingsUser("7", "u-7", "alice_1", "A", QStringLiteral("+8613812345678"))) << "A"
            << "+86****5678  •  @alice_1";
        // Without a user name the separator and the "@" go too, so the line does not end in a bare
        // "•  @".
        QTest::newRow("no user name: the phone alone")
            << std::optional(settingsUser("7", "u-7", "", "A", QStringLiteral(""))) << "A" << "未绑定手机";
        // With both names empty, a user who exists is shown just like no user at all.
        QTest::newRow("neither name") << std::optional(settingsUser("7", "u-7", "", "")) << "未登录" << "未绑定手机";
    }
    void cardLines() {
        QFETCH(std::optional<User>, user);
        QFETCH(QString, name);
        QFETCH(QString, second);
        QCOMPARE(st::displayName(user, i18n::AppLanguage::zhCN), name);
        QCOMPARE(st::profileSecondLine(user, i18n::AppLanguage(i18n::AppLanguage::zhCN)), second);
    }

    // Only the missing phone's text changes with the language.
    void cardSecondLineInEachLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("masked");
        using L = i18n::AppLanguage;
        QTest::newRow("zh_CN") << int(L::zhCN) << "未绑定手机  •  @alice_1" << "138****5678  •  @alice_1";
        QTest::newRow("zh_TW") << int(L::zhTW) << "未綁定手機  •  @alice_1" << "138****5678  •  @alice_1";
        QTest::newRow("en") << int(L::en) << "No phone number linked  •  @alice_1" << "138****5678  •  @alice_1";
    }
    void cardSecondLineInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, none);
        QFETCH(QString, masked);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        // QString() becomes an optional that holds a null string, not an empty optional, and must
        // still read as no phone.
        QCOMPARE(st::profileSecondLine(settingsUser("7", "u-7", "alice_1", "A", QString()), shownIn), none);
        QCOMPARE(st::profileSecondLine(settingsUser("7", "u-7", "alice_1", "A", QStringLiteral("13812345678")), shownIn),
                 masked);
    }

    void versionTexts_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<std::optional<AppPackageInfo>>("info");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("line");
        // The footer shows the version alone; the line adds the build number after a plus sign.
        QTest::newRow("known") << false << std::optional(AppPackageInfo{"0.1.0", "7"}) << "Lirune v0.1.0"
                               << "v0.1.0+7";
        // Loading and unknown both come without info, so the footer cannot tell them apart and
        // falls back to the bare name. Only the line, which is also given the loading flag, has a
        // text for each.
        QTest::newRow("loading") << true << std::optional<AppPackageInfo>() << "Lirune" << "加载中...";
        QTest::newRow("unknown") << false << std::optional<AppPackageInfo>() << "Lirune" << "版本未知";
    }
    void versionTexts() {
        QFETCH(bool, loading);
        QFETCH(std::optional<AppPackageInfo>, info);
        QFETCH(QString, footer);
        QFETCH(QString, line);
        QCOMPARE(st::versionFooter(info), footer);
        QCOMPARE(st::versionLine(loading, info, i18n::AppLanguage::zhCN), line);
    }

    // This build records the project's version.
    void builtVersionIsKnown() {
        const std::optional<AppPackageInfo> info = builtPackageInfo();
        // QVERIFY returns from the test on failure, so info is not dereferenced below when it is
        // empty.
        QVERIFY(info);
        // Anchored at both ends: three numbers and nothing else, so a version with a suffix such
        // as "1.2.3-beta" would fail here.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(info->version).hasMatch());
        QVERIFY(!info->buildNumber.isEmpty());
    }

    // The text of the code, and the same text read back from its picture.
    void myQrText_data() {
        QTest::addColumn<std::optional<User>>("user");
        QTest::addColumn<QString>("text");
        // The id is used only when the uuid is empty, as the next row shows.
        QTest::newRow("uuid wins over id") << std::optional(settingsUser("42", "9f1c-77", "alice_1", "A"))
                                           << "mirvex://user/9f1c-77?u=alice_1";
        QTest::newRow("no uuid: the numeric id") << std::optional(settingsUser("42", "", "alice_1", "A"))
                                                 << "mirvex://user/42?u=alice_1";
        QTest::newRow("no user name ends with ?u=") << std::optional(settingsUser("42", "u1", "", "A"))
                                                    << "mirvex://user/u1?u=";
        QTest::newRow("no user") << std::optional<User>() << "mirvex://user/?u=";
        // The blank, the slash and the "&" would be changed by URL encoding. The expected text
        // keeps them, so building it with QUrl or QUrlQuery could break this row.
        QTest::newRow("parts as they are, not encoded")
            << std::optional(settingsUser("42", "a b/c", "x&y", "A")) << "mirvex://user/a b/c?u=x&y";
    }
    void myQrText() {
        QFETCH(std::optional<User>, user);
        QFETCH(QString, text);
        QCOMPARE(st::myQrText(user), text);
        // Drawn from the function's own result and read by a separate library, so a mistake in the
        // drawing shows up even when the text is right.
        const QImage image = renderQrCode(st::myQrText(user), 252, 8, QColor(0x1A, 0x1A, 0x1A));
        // Checked first, so that a failed drawing is reported as such and not as a code that could
        // not be read.
        QVERIFY(!image.isNull());
        QCOMPARE(decodeSettingsQr(image), text);
    }
};

LIRUNE_TEST_MAIN(SettingsTextsTest)
#include "settings_texts_test.moc"
