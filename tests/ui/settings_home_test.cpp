// The settings home in the desktop home's fourth tab, against the test
// backend: alice signed in, the home on screen (offscreen), time on the fake
// clock.
#include "core/i18n/language_notifier.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/home/pages/home_desktop_page.h"
#include "features/home/widgets/desktop_panels.h"
#include "features/settings/pages/settings_page.h"
#include "features/settings/providers/app_version_provider.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/widgets/my_qr_code_body.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_tile.h"
#include "features/settings/widgets/user_profile_card.h"
#include "integration/chat_list_rig.h"
#include "server/json.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/page_top_bar.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QPushButton>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace lirune;
using test::ChatListRig;

namespace {

// Wraps data in the backend's success envelope: {"devices":[]} comes back under "data", next to
// code 0 and message "success".
QByteArray settingsOkBody(const Json &data) {
    return QByteArray::fromStdString(Json{{"code", 0}, {"message", "success"}, {"data", data}}.dump());
}

// Reads the QR code in a picture, or gives an empty string when none can be read. A test can so
// check what was really painted, not just the text the widget reports.
QString readQr(const QImage &image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into grey's pixels, so grey must outlive it. The row length is passed
    // because QImage pads rows to 4 bytes: 101 grey pixels take 104 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

// A whole desktop home with its settings tab open. start() builds it, the accessors look widgets
// up afresh on each call, and the destructor takes it down and resets the global container and
// theme, so that the next test can build its own.
struct SettingsHome {
    ChatListRig rig;
    std::unique_ptr<HomeDesktopPage> page;
    std::unique_ptr<ui::OverlayHost> overlay;

    // Alice signed in; `before` runs before the home is built (scripts, overrides).
    bool start(const std::function<void(SettingsHome &)> &before = {}) {
        // The order counts: the container exists only after the rig has started, and the home is
        // built from it. `before` sits between the two, so that scripted answers and overrides are
        // in place before the settings list asks for anything.
        test::openLocalDatabase();
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        if (before) before(*this);
        page = std::make_unique<HomeDesktopPage>(*rig.c);
        overlay = std::make_unique<ui::OverlayHost>(page.get());
        page->resize(1200, 800);
        page->show();
        // The settings list exists only while its tab is shown, so it can be looked up only after
        // the switch and a settle.
        desktop::switchTab(c(), kTabMe);
        settle();
        return settings() != nullptr;
    }
    // The overlay was built on the page and goes before it. The global container pointer is
    // cleared once no widget is left to use it, and before rig destroys the container itself. The
    // theme is application-wide, so a dark screenshot would otherwise colour the next test.
    ~SettingsHome() {
        overlay.reset();
        page.reset();
        AppContainer::setCurrent(nullptr);
        theme::AppTheme::apply(theme::AppTheme::light());
    }
    void settle() { rig.settle(); }
    AppContainer &c() { return *rig.c; }
    testserver::TestServer &server() { return rig.server(); }
    // The settings views have no meta-object of their own: found by name.
    template <typename T>
    T *named(const char *name) {
        // The cast is unchecked: T must be the class that carries this object name. Gives null
        // when no such widget is in the page, which modal() and settings() use as "not open".
        return static_cast<T *>(page->findChild<QWidget *>(QString::fromLatin1(name)));
    }
    SettingsPage *settings() { return named<SettingsPage>("settingsPage"); }
    SelectionSheet *sheet() { return named<SelectionSheet>("selectionSheet"); }
    // Needs the settings tab on screen, since settings() is null on another tab.
    SettingsTile *tile(const char *key) { return settings()->tile(QString::fromLatin1(key)); }
    DesktopProfileInfo panel() { return c().read(desktopProfileProvider)->value(); }
    // `at` is in the widget's own coordinates. A null point means the centre, and QPoint(0, 0) is
    // null too, so the top left pixel itself cannot be tapped this way.
    void tap(QWidget *w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    ui::ModalRoute *modal() { return named<ui::ModalRoute>("modalBottomSheet"); }
    // The sheet's closing runs on the fake clock.
    bool noModal() {
        // At most 40 rounds of 50 ms, so 2 s of fake time. A closed sheet is deleted later, and
        // the plain event processing of a test does not deliver such deletions; without sending
        // them here, modal() could still find the old sheet.
        for (int i = 0; i < 40 && modal(); ++i) {
            rig.sched->advance(50);
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return modal() == nullptr;
    }
    // Waits for the change to finish, then lets the widgets follow. The choice is also stored, so
    // tests that switch go back to zhCN at their end.
    void setLanguage(i18n::AppLanguage language) {
        QCoro::waitFor(c().read(i18n::languageProvider)->setLanguage(language));
        settle();
    }
    // True once the request is over, whether it brought a list or was refused. It asks the
    // container, not the list on screen, so it also works with the settings tab closed.
    bool devicesLoaded() {
        auto devices = c().read(deviceCountProvider);
        return ChatListRig::waitUntil([&] { return !devices->isLoading(); });
    }
};

} // namespace

class SettingsHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void initTestCase() { test::hookQtMessages(); }

    // The devices row: the other devices of GET /user/devices with the
    // language's suffix; a refused request counts 0.
    void devicesRow_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("devices");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("value");
        const QString none = R"([{"id":1,"device_id":"d1","is_current":true}])";
        // Id 3 has no is_current and counts as another device: ids 1 and 3 make 2, the current id
        // 2 is left out.
        const QString two = R"([{"id":1,"is_current":false},{"id":2,"is_current":true},{"id":3}])";
        QTest::newRow("only this one") << 200 << none << int(i18n::AppLanguage::zhCN) << "0 台设备";
        QTest::newRow("two others, English") << 200 << two << int(i18n::AppLanguage::en) << "2 devices";
        QTest::newRow("two others, Traditional") << 200 << two << int(i18n::AppLanguage::zhTW) << "2 台裝置";
        // The list in this row is not sent: for a status other than 200 the test answers with an
        // empty object.
        QTest::newRow("refused") << 500 << two << int(i18n::AppLanguage::zhCN) << "0 台设备";
    }
    void devicesRow() {
        QFETCH(int, status);
        QFETCH(QString, devices);
        QFETCH(int, language);
        QFETCH(QString, value);
        SettingsHome h;
        QVERIFY(h.start([&](SettingsHome &s) {
            const Json list = Json::parse(devices.toStdString());
            // failNext scripts the next answer whatever its status, so it serves the successful
            // rows too. It has to be set before the home is built, as that is when the count is
            // asked for.
            s.server().failNext("GET", QStringLiteral("/user/devices"), status,
                                status == 200 ? settingsOkBody(Json{{"devices", list}}) : QByteArray("{}"));
        }));
        h.setLanguage(i18n::AppLanguage(i18n::AppLanguage::Value(language)));
        QVERIFY(h.devicesLoaded());
        h.settle();
        QCOMPARE(h.tile("devices")->value(), value);
        // One request in all: the language change above only words the known number anew and must
        // not fetch again.
        QCOMPARE(h.server().requestCount(QStringLiteral("/user/devices"), "GET"), 1);
    }

    // The backend's own list: alice's devices, this one marked current.
    void devicesRowFromTheBackend() {
        SettingsHome h;
        QVERIFY(h.start());
        QVERIFY(h.devicesLoaded());
        h.settle();
        QCOMPARE(h.tile("devices")->value(), QStringLiteral("0 台设备"));
    }

    // Rows write the panel request; only the open panel's row is selected,
    // language and appearance never.
    void rowsOpenPanels_data() {
        // The row's key and the panel's id are separate names: the key "stickers_emoji" opens the
        // panel with the id "settingsStickers".
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        QTest::newRow("wallet") << "wallet" << int(DesktopPanelType::settingsWallet) << "wallet";
        QTest::newRow("privacy") << "privacy" << int(DesktopPanelType::settingsPrivacy) << "settingsPrivacy";
        QTest::newRow("devices") << "devices" << int(DesktopPanelType::settingsDevices) << "settingsDevices";
        QTest::newRow("stickers") << "stickers_emoji" << int(DesktopPanelType::settingsStickers) << "settingsStickers";
        QTest::newRow("about") << "about" << int(DesktopPanelType::settingsAbout) << "about";
    }
    void rowsOpenPanels() {
        QFETCH(QString, key);
        QFETCH(int, type);
        QFETCH(QString, id);
        SettingsHome h;
        QVERIFY(h.start());
        h.tap(h.settings()->tile(key));
        QCOMPARE(int(h.panel().type), type);
        QCOMPARE(h.panel().id, id);
        // Goes over all rows, so a second row left selected fails as well.
        for (const QString &k : h.settings()->tileKeys())
            QCOMPARE(h.settings()->tile(k)->isSelected(), k == key);
        // The language row opens its sheet and is never selected.
        h.tap(h.tile("language"));
        QVERIFY(h.modal());
        QVERIFY(!h.tile("language")->isSelected());
        // Opening the sheet leaves the panel and its selected row as they were.
        QVERIFY(h.settings()->tile(key)->isSelected());
    }

    // The language sheet switches every title at once (the wallet row's too)
    // and stores the code.
    void languageSheet() {
        SettingsHome h;
        QVERIFY(h.start());
        QCOMPARE(h.tile("privacy")->title(), QStringLiteral("隐私"));
        h.tap(h.tile("language"));
        auto *sheet = h.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->options().size(), 3);
        QCOMPARE(sheet->options()[0].label, QStringLiteral("简体中文"));
        QVERIFY(sheet->options()[0].selected);
        // Option 2 is English. The options are painted areas of the sheet, not widgets, so the tap
        // goes to the sheet at the option's place.
        h.tap(sheet, sheet->optionRect(2).center());
        QVERIFY(h.noModal());
        QCOMPARE(h.tile("privacy")->title(), QStringLiteral("Privacy"));
        QCOMPARE(h.tile("language")->value(), QStringLiteral("English"));
        QCOMPARE(h.tile("wallet")->title(), QStringLiteral("Wallet"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("app_language")), QStringLiteral("en"));
        // The stored language outlives this home, and other tests expect the Chinese texts.
        h.setLanguage(i18n::AppLanguage::zhCN);
    }

    // The appearance sheet: the current mode checked; a choice stores its
    // name and closes the sheet, also when it was already chosen.
    void appearanceSheet() {
        SettingsHome h;
        QVERIFY(h.start());
        auto mode = h.c().read(theme::themeModeProvider);
        QCOMPARE(h.tile("appearance")->value(), QStringLiteral("跟随系统"));
        h.tap(h.tile("appearance"));
        auto *sheet = h.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->options()[0].subtitle, QStringLiteral("自动切换深色/浅色"));
        QVERIFY(sheet->options()[0].selected);
        h.tap(sheet, sheet->optionRect(2).center());
        QVERIFY(h.noModal());
        QCOMPARE(mode->state(), theme::ThemeMode::dark);
        QCOMPARE(h.tile("appearance")->value(), QStringLiteral("深色模式"));
        // The new mode shows at once but may be stored a little later, so this retries instead of
        // comparing once.
        QTRY_COMPARE(Preferences::instance().getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        // Takes the stored name away, so that choosing dark a second time has to write it again.
        // With the old value left in place the last comparison would pass even if nothing were
        // written.
        Preferences::instance().remove(QStringLiteral("theme_mode"));
        h.tap(h.tile("appearance"));
        sheet = h.sheet();
        QVERIFY(sheet && sheet->options()[2].selected);
        h.tap(sheet, sheet->optionRect(2).center());
        QVERIFY(h.noModal());
        QTRY_COMPARE(Preferences::instance().getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        QCoro::waitFor(mode->setThemeMode(theme::ThemeMode::light));
    }

    // Each home has its own block, so the first is destroyed before the second starts; both set
    // the one global container.
    void versionFooter() {
        {
            SettingsHome h;
            QVERIFY(h.start());
            QTRY_COMPARE(h.settings()->footerText(), QStringLiteral("Lirune v") + builtPackageInfo()->version);
        }
        {
            SettingsHome h;
            // The override must be in place before the footer first reads the provider. With no
            // package info the footer is the bare name, without " v" and a number.
            QVERIFY(h.start([](SettingsHome &s) {
                s.c().override(appVersionProvider, std::make_shared<AppVersionValue>(
                                                       []() -> QCoro::Task<std::optional<AppPackageInfo>> {
                                                           co_return std::nullopt;
                                                       }));
            }));
            h.settle();
            QCOMPARE(h.settings()->footerText(), QStringLiteral("Lirune"));
        }
    }

    // The card: a tap opens profile editing, the QR button the user's code
    // (its picture reads back as the user's link).
    void profileCardOpensPanels() {
        SettingsHome h;
        QVERIFY(h.start());
        UserProfileCard *card = h.settings()->profileCard();
        QCOMPARE(card->nameText(), QStringLiteral("Alice"));
        QCOMPARE(card->secondLine(), QStringLiteral("未绑定手机  •  @alice"));
        // A spot of the card itself, in the middle and 8 px above the bottom edge; the QR button
        // and the emoji have taps of their own.
        h.tap(card, QPoint(card->width() / 2, card->height() - 8));
        QCOMPARE(h.panel().type, DesktopPanelType::settingsProfile);
        QCOMPARE(h.panel().id, QStringLiteral("profile"));
        // The button is painted by the card and is no widget, so the card is tapped at the
        // button's rectangle.
        h.tap(card, card->qrButtonRect().center().toPoint());
        QCOMPARE(h.panel().type, DesktopPanelType::settingsQrCode);
        QCOMPARE(h.panel().id, QStringLiteral("qrcode"));
        auto *framed = h.named<DesktopSettingsPanel>("desktopSettingsPanel");
        QVERIFY(framed);
        QCOMPARE(framed->title(), QStringLiteral("我的二维码"));
        auto *qr = h.named<MyQrCard>("myQrCard");
        QVERIFY(qr);
        // The user is named by uuid, and the username goes along as the parameter u.
        const QString link = QStringLiteral("mirvex://user/") + h.rig.alice.uuid + QStringLiteral("?u=alice");
        QCOMPARE(qr->qrText(), link);
        // Decodes the card as painted, so wrong colours, a missing margin or a cut-off picture
        // fail here even when qrText() is right.
        QCOMPARE(readQr(qr->grab().toImage()), link);
        QCOMPARE(qr->usernameLine(), QStringLiteral("@alice"));
    }

    // The card's "编辑" and missing phone, the wallet row and the profile
    // panel's title are shown in the language, and follow a change at once.
    void followsLanguageChange_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("wallet");
        QTest::addColumn<QString>("panel");
        using L = i18n::AppLanguage;
        // The home already runs in zh_CN, so this row checks that setting the same language again
        // leaves the texts alone.
        QTest::newRow("zh_CN") << int(L::zhCN) << "编辑" << "未绑定手机  •  @alice" << "钱包" << "个人资料";
        QTest::newRow("zh_TW") << int(L::zhTW) << "編輯" << "未綁定手機  •  @alice" << "錢包" << "個人資料";
        QTest::newRow("en") << int(L::en) << "Edit" << "No phone number linked  •  @alice" << "Wallet" << "Profile";
    }
    void followsLanguageChange() {
        QFETCH(int, language);
        QFETCH(QString, edit);
        QFETCH(QString, second);
        QFETCH(QString, wallet);
        QFETCH(QString, panel);
        SettingsHome h;
        QVERIFY(h.start());
        UserProfileCard *card = h.settings()->profileCard();
        // The profile panel is opened before the change: its title has to change in place, without
        // being opened again.
        h.tap(card, QPoint(card->width() / 2, card->height() - 8));
        auto *framed = h.named<DesktopSettingsPanel>("desktopSettingsPanel");
        QVERIFY(framed);
        h.setLanguage(i18n::AppLanguage(i18n::AppLanguage::Value(language)));
        QCOMPARE(card->editText(), edit);
        QCOMPARE(card->secondLine(), second);
        QCOMPARE(h.tile("wallet")->title(), wallet);
        // The 28 is the room beside the text: a text 30 wide gives a pill 58 wide. The width must
        // be worked out again for each language, or a longer text would no longer fit.
        QCOMPARE(framed->title(), panel);
        // The pill is as wide as its text.
        QCOMPARE(card->editPillRect().width(),
                 QFontMetricsF(theme::appFont(14, QFont::Medium)).horizontalAdvance(edit) + 28);
        h.setLanguage(i18n::AppLanguage::zhCN);
    }

    // The emoji status: a pick sends it and the card shows it once the
    // profile came back; "清除" sends an empty text; a refusal keeps the old one.
    void emojiStatus() {
        SettingsHome h;
        QVERIFY(h.start());
        UserProfileCard *card = h.settings()->profileCard();
        QVERIFY(card->emojiStatus().isEmpty());
        h.tap(card, card->emojiRect().center().toPoint());
        QVERIFY(h.modal());
        // With no status there is nothing to clear, so the button is not offered.
        QVERIFY(!h.page->findChild<QPushButton *>(QStringLiteral("emojiStatusClear")));
        auto *picker = h.named<PanelEmojiPicker>("panelEmojiPicker");
        QVERIFY(picker);
        // Calls the picker's own selection directly, so the test does not depend on where the
        // emoji stands in the grid.
        picker->_selectEmoji(QStringLiteral("🔥"));
        QVERIFY(h.noModal());
        // The card does not change on the pick itself; it waits for the request and the profile
        // that follows, hence the retry.
        QTRY_COMPARE(card->emojiStatus(), QStringLiteral("🔥"));
        auto put = h.server().lastRequest(QStringLiteral("/user/me"), "PUT");
        QVERIFY(put);
        // Compared byte for byte, so the request must hold this one field and leave the rest of
        // the profile out.
        QCOMPARE(put->body, QByteArray(R"({"emoji_avatar":"🔥"})"));

        // The refusal is in the envelope: HTTP 200 with code 1001. Looking at the HTTP status
        // alone would take it for a success.
        h.server().failNext("PUT", QStringLiteral("/user/me"), 200,
                            QByteArray(R"({"code":1001,"message":"no","data":null})"));
        h.tap(card, card->emojiRect().center().toPoint());
        auto *clear = h.page->findChild<QPushButton *>(QStringLiteral("emojiStatusClear"));
        QVERIFY(clear);
        h.tap(clear);
        QVERIFY(h.noModal());
        // Waits until the second request has reached the server, then settles so that its answer
        // is handled. Compared sooner, the old emoji would prove nothing.
        QTRY_COMPARE(h.server().requestCount(QStringLiteral("/user/me"), "PUT"), 2);
        h.settle();
        QCOMPARE(card->emojiStatus(), QStringLiteral("🔥"));

        // The scripted refusal was used up by one request, so this time the backend answers and
        // the status is really cleared.
        h.tap(card, card->emojiRect().center().toPoint());
        h.tap(h.page->findChild<QPushButton *>(QStringLiteral("emojiStatusClear")));
        QTRY_VERIFY(card->emojiStatus().isEmpty());
        QCOMPARE(h.server().lastRequest(QStringLiteral("/user/me"), "PUT")->body, QByteArray(R"({"emoji_avatar":""})"));
    }

    // Leaving the tab while the device count is still asked for: the answer
    // lands in the container and a later settings list shows it.
    void closedWhileCounting() {
        SettingsHome h;
        QVERIFY(h.start([](SettingsHome &s) {
            s.server().delayNext("GET", QStringLiteral("/user/devices"), 300);
        }));
        // The answer is held back for 300 ms, so the row still shows its placeholder.
        QCOMPARE(h.tile("devices")->value(), QStringLiteral("..."));
        desktop::switchTab(h.c(), kTabChats);
        h.settle();
        // The list is destroyed with its tab while the request goes on; the count belongs to the
        // container's provider and does not need the widget.
        QVERIFY(!h.settings());
        QVERIFY(h.devicesLoaded());
        desktop::switchTab(h.c(), kTabMe);
        h.settle();
        // The new list takes the count that is already there.
        QCOMPARE(h.tile("devices")->value(), QStringLiteral("0 台设备"));
    }

    void screenshots_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("dark");
        // One light and one dark row for each language, named like "en_light" and "en_dark". A
        // language added to the enum gets its pictures without a change here.
        for (const auto v : i18n::AppLanguage::values()) {
            const QString code = i18n::AppLanguage(v).code();
            QTest::newRow(qPrintable(code + "_light")) << int(v) << false;
            QTest::newRow(qPrintable(code + "_dark")) << int(v) << true;
        }
    }
    void screenshots() {
        QFETCH(int, language);
        QFETCH(bool, dark);
        SettingsHome h;
        QVERIFY(h.start());
        // Applied after the home is built, so the widgets have to take up the new theme while
        // shown. The destructor goes back to light.
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        h.setLanguage(i18n::AppLanguage(i18n::AppLanguage::Value(language)));
        QVERIFY(h.devicesLoaded());
        // Opens a panel, so the picture shows a selected row and a filled right side.
        h.tap(h.tile("privacy"));
        h.page->update();
        h.settle();
        const QString code = i18n::AppLanguage(i18n::AppLanguage::Value(language)).code();
        // An empty result means no picture was saved, and fails the test. The names are made of
        // language and theme, such as settings_home_en_dark, so the rows do not overwrite each
        // other.
        QVERIFY(!test::saveGrab(h.page.get(), QStringLiteral("settings_home_%1_%2").arg(code, dark ? "dark" : "light"))
                     .isEmpty());
        // And the profile panel the card opens.
        UserProfileCard *card = h.settings()->profileCard();
        h.tap(card, QPoint(card->width() / 2, card->height() - 8));
        h.rig.sched->advance(1000); // past the panel's transition
        h.settle();
        QVERIFY(!test::saveGrab(h.page.get(),
                                QStringLiteral("settings_home_profile_%1_%2").arg(code, dark ? "dark" : "light"))
                     .isEmpty());
        h.setLanguage(i18n::AppLanguage::zhCN);
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included at
// the end, after the class.
LIRUNE_TEST_MAIN(SettingsHomeTest)
#include "settings_home_test.moc"
