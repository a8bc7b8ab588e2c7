// The chat, notification and data-and-storage settings pages in the desktop
// home's settings panel, against the test backend (alice signed in).
#include "core/services/avatar_cache_manager.h"
#include "core/services/chat_image_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/network_image_cache_manager.h"
#include "core/services/notification_sound_service.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/preferences.h"
#include "core/theme/chat_background.h"
#include "core/utils/app_temp_dir.h"
#include "core/utils/temp_file_lease.h"
#include "features/settings/pages/chat_settings_page.h"
#include "features/settings/pages/data_storage_page.h"
#include "features/settings/pages/notification_settings_page.h"
#include "features/settings/providers/message_settings_notifier.h"
#include "features/settings/widgets/background_picker_sheet.h"
#include "features/settings/widgets/bubble_color_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "shared/providers/bubble_color_notifier.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "ui/privacy_rig.h"

#include <QDir>
#include <QFile>
#include <QSlider>

using namespace lirune;
using test::PrivacyRig;

namespace {
// Creates the missing parent folders and writes `size` bytes of 'x', replacing an earlier file at
// that path. It returns false when the file can't be opened or the write is short; a failed mkpath
// shows up as a failed open. The sizes have to be exact, because the storage test compares byte
// totals built from them.
bool writeSettingsFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
}
} // namespace

// Each test starts its own PrivacyRig and works through the real panel: open it, look the page up
// by object name, tap a row, then check the provider state, the stored preference or the server
// request. Values a page has to find on opening are written in the callback given to start(),
// before openPanel() runs.
class SettingsPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    // Fresh defaults; a switch and the font slider store their keys only.
    void chatSettingsMessages() {
        PrivacyRig r;
        QVERIFY(r.start([](PrivacyRig &) {
            Preferences::instance().setBool(QStringLiteral("msg_auto_download_videos"), true);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsChatSettings));
        auto *page = r.named<ChatSettingsPage>("chatSettingsPage");
        QVERIFY(page);
        QVERIFY(page->switchRow(QStringLiteral("message_preview"))->value());
        QVERIFY(page->switchRow(QStringLiteral("auto_download_videos"))->value());
        QCOMPARE(page->switchRow(QStringLiteral("auto_play_gif"))->title(), QStringLiteral("自动播放GIF"));
        // The slider holds a step, not a size. The sizes checked in this test fit 12 + 2 * step:
        // step 2 is 16, and steps 3, 4 and 5 are 18, 20 and 22.
        QCOMPARE(page->fontSlider()->value(), 2); // 16
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("settingsPageTopBar")));
        r.tap(page->switchRow(QStringLiteral("link_preview")));
        // Comparing against an optional tells a stored false from a key that was not written at
        // all.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("msg_show_link_preview")), std::optional<bool>(false));
        // The preview switch was not touched, so its key has to stay absent. A tap that saved the
        // whole settings state would create it and fail here.
        QVERIFY(!Preferences::instance().containsKey(QStringLiteral("msg_show_preview")));
        QList<double> stored;
        auto messages = r.c().read(messageSettingsProvider);
        // Records the font size at each state change, so the comparison below sees the sequence
        // and not just the last value.
        QObject::connect(messages.get(), &MessageSettingsNotifier::stateChanged, messages.get(),
                         [&] { stored << messages->state().fontSize; });
        // Starts at 3 because the slider already stands on 2, and a QSlider given its current
        // value emits no change.
        for (int step = 3; step <= 5; ++step) page->fontSlider()->setValue(step);
        // The exact list demands one state change for each step; a repeated or skipped
        // notification would fail even if the final size were right.
        QCOMPARE(stored, (QList<double>{18, 20, 22}));
        QCOMPARE(Preferences::instance().getDouble(QStringLiteral("msg_font_size")), std::optional<double>(22));
    }

    // The bubble sheet: preset 12 applies both colours and the index; the
    // next opening highlights it; an index of 25 keeps the highlight on 0.
    void bubbleColorSheet_data() {
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<int>("highlight");
        // -1 stands for "nothing stored": the test body writes the preference only for values from
        // 0 up, so this row opens the sheet without the key.
        QTest::newRow("fresh") << -1 << 0;
        QTest::newRow("index 25") << 25 << 0;
    }
    void bubbleColorSheet() {
        QFETCH(int, storedIndex);
        QFETCH(int, highlight);
        PrivacyRig r;
        QVERIFY(r.start([&](PrivacyRig &) {
            if (storedIndex >= 0) Preferences::instance().setInt(QStringLiteral("bubble_preset_index"), storedIndex);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsChatSettings));
        auto *page = r.named<ChatSettingsPage>("chatSettingsPage");
        r.tap(page->bubbleRow());
        auto *sheet = r.named<BubbleColorSheet>("bubbleColorSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->selectedIndex(), highlight);
        // The click goes to the sheet itself at the centre of the cell's rectangle, since the
        // cells are reached by geometry and not as child widgets.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->cellRect(12).center());
        r.settle();
        auto colors = r.c().read(bubbleColorProvider);
        QCOMPARE(colors->state().outgoing, QRgb(0xFF93C5FD));
        QCOMPARE(colors->state().incoming, QRgb(0xFFEFF6FF));
        // The colour is kept as an unsigned ARGB value in 64 bits: 0xFF93C5FD is 4287874557, which
        // is above the signed 32-bit maximum of 2147483647. Passing it through a signed int would
        // turn it negative and break this comparison.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("bubble_outgoing_color")), std::optional<qint64>(0xFF93C5FD));
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("bubble_preset_index")), std::optional<qint64>(12));
        // Only the fresh row takes the picture, because both rows would otherwise use the same
        // artifact name.
        if (storedIndex < 0) QVERIFY(!test::saveGrab(r.nav.get(), QStringLiteral("bubble_color_sheet")).isEmpty());
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->doneRect().center());
        QVERIFY(r.noModal());
        r.tap(page->bubbleRow());
        // The sheet is looked up again after reopening instead of reusing the pointer from before
        // it was closed.
        QCOMPARE(r.named<BubbleColorSheet>("bubbleColorSheet")->selectedIndex(), 12);
    }

    // The background sheet: the default selects cell 0; gradient cell 13
    // stores gradient 3; a dialog colour selects no cell.
    void backgroundSheet() {
        PrivacyRig r;
        QVERIFY(r.start());
        QVERIFY(r.openPanel(DesktopPanelType::settingsChatSettings));
        auto *page = r.named<ChatSettingsPage>("chatSettingsPage");
        r.tap(page->backgroundRow());
        auto *sheet = r.named<BackgroundPickerSheet>("backgroundPickerSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->selectedCell(), 0);
        QVERIFY(!test::saveGrab(r.nav.get(), QStringLiteral("background_picker_sheet")).isEmpty());
        // Cell numbers and gradient numbers differ by an offset: cell 13 stores gradient 3, a
        // difference of 10. Cells added or removed ahead of the gradients would shift this click
        // and the expected index together.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->cellRect(13).center());
        r.settle();
        QCOMPARE(sheet->selectedCell(), 13);
        auto bg = r.c().read(theme::chatBackgroundProvider);
        QCOMPARE(bg->state().type, theme::ChatBackgroundType::gradient);
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("chat_bg_gradient_index")), std::optional<qint64>(3));
        sheet->_showSolidColorPicker();
        r.settle();
        QWidget *dialog = r.named<QWidget>("solidColorDialog");
        QVERIFY(dialog);
        // The point is (50, 86) in the dialog's own coordinates. It is tied to the dialog's
        // layout, so moving its swatches means changing this point or the colour expected below.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(28 + 22, 64 + 22));
        r.settle();
        QCOMPARE(bg->state().color, std::optional<QRgb>(0xFFDFE7EB));
        // -1 means no cell is highlighted: the background now holds a colour picked in the dialog,
        // and the earlier highlight on cell 13 has to go.
        QCOMPARE(sheet->selectedCell(), -1);
    }

    // Notification switches go whole to the service: only the preview
    // switch tells the server; the reset restores every default.
    void notificationSettings() {
        PrivacyRig r;
        QVERIFY(r.start());
        QVERIFY(r.openPanel(DesktopPanelType::settingsNotification));
        auto *page = r.named<NotificationSettingsPage>("notificationSettingsPage");
        QVERIFY(page);
        QCOMPARE(page->alertToneRow()->value(), std::optional<QString>(QStringLiteral("弹钱")));
        r.tap(page->switchRow(QStringLiteral("vibration")));
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("notification_vibrate")), std::optional<bool>(false));
        r.tap(page->switchRow(QStringLiteral("show_message_preview")));
        // Vibration was switched first, so a count of exactly 1 also covers that tap: had it sent
        // a request too, the preview switch would bring the count to 2.
        QVERIFY(r.waitFor([&] { return r.server().requestCount(QStringLiteral("/user/push-settings"), "PUT") == 1; }));
        QCOMPARE(r.lastBody(QStringLiteral("/user/push-settings"), "PUT"), Json({{"show_preview", false}}));
        QVERIFY(!page->switchRow(QStringLiteral("show_message_preview"))->value());
        r.tap(page->resetRow());
        // Accepts the confirmation that the reset row opens; the checks after it depend on that
        // answer.
        QVERIFY(r.answer(true));
        QCOMPARE(r.bar(), QStringLiteral("已重置为默认设置"));
        // The preview was off before the reset, so restoring it to on sends a second request, this
        // time with true.
        QVERIFY(r.waitFor([&] { return r.server().requestCount(QStringLiteral("/user/push-settings"), "PUT") == 2; }));
        QCOMPARE(r.lastBody(QStringLiteral("/user/push-settings"), "PUT"), Json({{"show_preview", true}}));
        QVERIFY(page->switchRow(QStringLiteral("vibration"))->value());
        // Comparing with a default-constructed value covers the settings that have no check of
        // their own here; one left unrestored would make the two differ.
        QCOMPARE(r.c().read(notificationSoundServiceProvider)->state(), NotificationSoundSettings{});
    }

    // Storage: sizes by kind from the documents folder; the cache counts the
    // temporary folder and the avatar, chat-picture and network-picture
    // caches, and clearing empties them all but what is in use: a picture
    // being uploaded, a picker copy and a download on its way.
    void dataStorageClearCache() {
        PrivacyRig r;
        const QString docs = LocalDatabase::defaultDirectory();
        const QString tmp = appTemporaryDirectory();
        const QString avatars = AvatarCacheManager::instance().directory();
        const QString pictures = ChatImageCacheManager::_instance().directory();
        const QString network = NetworkImageCacheManager::instance().directory();
        QVERIFY(r.start([&](PrivacyRig &) {
            // Empties the four cache folders before seeding them, since leftovers from earlier
            // runs would spoil the exact byte total checked later.
            for (const QString &dir : {tmp, avatars, pictures, network}) QDir(dir).removeRecursively();
            // The upper-case extension is deliberate input: the file still has to be counted among
            // the images. It lies under the documents folder, so it must stay out of the cache
            // total and survive the clearing.
            QVERIFY(writeSettingsFile(docs + QStringLiteral("/files/7/photo.JPG"), 2048));
            QVERIFY(writeSettingsFile(avatars + QStringLiteral("/a.png"), 3000));
            QVERIFY(writeSettingsFile(pictures + QStringLiteral("/b.jpg"), 1000));
            QVERIFY(writeSettingsFile(network + QStringLiteral("/c.png"), 500));
            QVERIFY(writeSettingsFile(tmp + QStringLiteral("/voice.m4a"), 100));
            QVERIFY(writeSettingsFile(tmp + QStringLiteral("/compressed_1.jpg"), 200));
            QVERIFY(writeSettingsFile(tmp + QStringLiteral("/media_x/copy.jpg"), 300));
            QVERIFY(writeSettingsFile(tmp + QStringLiteral("/voice_1.m4a.part"), 50));
        }));
        // Both leases are named locals, so they last until the test function returns and cover the
        // whole clearing. The second one names a folder, and the file inside it has to be kept as
        // well.
        const TempFileLease upload(tmp + QStringLiteral("/compressed_1.jpg"));
        const TempFileLease copies(tmp + QStringLiteral("/media_x"));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDataStorage));
        auto *page = r.named<DataStoragePage>("dataStoragePage");
        QVERIFY(page);
        // The sizes are worked out asynchronously, so storageInfo() is read only after the
        // calculation has ended.
        QVERIFY(r.waitFor([&] { return !page->isCalculating(); }));
        // A lower bound, because the documents folder is not emptied beforehand and may hold other
        // images.
        QVERIFY(page->storageInfo()->imageBytes >= 2048);
        // The caches give 3000 + 1000 + 500 = 4500 and the temporary folder 100 + 200 + 300 + 50 =
        // 650, together 5150. The row shows 5150 / 1024, about 5.03, as "5.0 KB".
        QCOMPARE(page->storageInfo()->cacheBytes, qint64(5150));
        QCOMPARE(page->row(QStringLiteral("clear_cache"))->value(), std::optional<QString>(QStringLiteral("5.0 KB")));
        QCOMPARE(page->row(QStringLiteral("network_usage_stats"))->value(),
                 std::optional<QString>(QStringLiteral("发送: 0 B / 接收: 0 B")));
        QCOMPARE(page->row(QStringLiteral("when_using_wifi"))->value(), std::optional<QString>(QStringLiteral("下载所有媒体")));
        QVERIFY(!test::saveGrab(r.nav.get(), QStringLiteral("data_storage_page")).isEmpty());
        r.tap(page->row(QStringLiteral("clear_cache")));
        QVERIFY(r.answer(true));
        // Waits for the message as well as the flag: isClearing() is also false before the work
        // begins, so the flag alone could let the checks run too early.
        QVERIFY(r.waitFor([&] { return !page->isClearing() && r.bar() == QStringLiteral("缓存已清除"); }));
        // What remains is the leased file (200), the file in the leased folder (300) and the
        // ".part" download (50), which is kept without a lease in this test. That makes 550, below
        // 1024, so the row shows plain bytes.
        QCOMPARE(page->storageInfo()->cacheBytes, qint64(550));
        QVERIFY(QFile::exists(docs + QStringLiteral("/files/7/photo.JPG")));
        for (const QString &gone : {avatars + QStringLiteral("/a.png"), pictures + QStringLiteral("/b.jpg"),
                                    network + QStringLiteral("/c.png"), tmp + QStringLiteral("/voice.m4a")})
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        for (const QString &kept : {tmp + QStringLiteral("/compressed_1.jpg"), tmp + QStringLiteral("/media_x/copy.jpg"),
                                    tmp + QStringLiteral("/voice_1.m4a.part")})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
        QCOMPARE(page->row(QStringLiteral("clear_cache"))->value(), std::optional<QString>(QStringLiteral("550 B")));
    }

    // The network modes store the picked text; the reset zeroes the counters
    // and records the day.
    void dataStorageChoices() {
        PrivacyRig r;
        QVERIFY(r.start([](PrivacyRig &) {
            Preferences::instance().setInt(QStringLiteral("storage_network_sent"), 5000);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDataStorage));
        auto *page = r.named<DataStoragePage>("dataStoragePage");
        auto service = r.c().read(dataStorageProvider);
        QCOMPARE(service->state().networkUsageSent, qint64(5000));
        r.tap(page->row(QStringLiteral("when_roaming")));
        QVERIFY(r.sheet());
        QCOMPARE(r.sheet()->title(), QStringLiteral("漫游"));
        // Options count from 0, so the fourth is preselected for roaming when nothing has been
        // stored by this test. choose(1) then takes the second, and its text, not its index, is
        // what gets saved.
        QVERIFY(r.sheet()->options()[3].selected);
        r.sheet()->choose(1);
        QVERIFY(r.noModal());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("storage_roaming_mode")),
                 std::optional<QString>(QStringLiteral("仅下载图片")));
        r.tap(page->row(QStringLiteral("reset_network_usage")));
        QVERIFY(r.answer(true));
        QCOMPARE(r.bar(), QStringLiteral("统计已重置"));
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("storage_network_sent")), std::optional<qint64>(0));
        const auto reset = Preferences::instance().getString(QStringLiteral("storage_network_reset_date"));
        QVERIFY(reset);
        QVERIFY(QDateTime::fromString(*reset, Qt::ISODateWithMs).isValid());
        // Qt ends a UTC time in ISO format with 'Z', so its absence shows that the reset moment is
        // written as local time.
        QVERIFY(!reset->endsWith(QLatin1Char('Z')));
        // A second service loaded from the preferences has to equal the live one, which shows that
        // the roaming choice, the zeroed counter and the reset date all survive a reload. A state
        // field changed without being saved would fail here.
        DataStorageService again;
        again._loadSettings();
        QCOMPARE(again.state(), service->state());
    }
};

// The generated moc file is included after the class because Q_OBJECT is used in a source file;
// without it the class's meta-object code would be missing at link time.
LIRUNE_TEST_MAIN(SettingsPagesTest)
#include "settings_pages_test.moc"
