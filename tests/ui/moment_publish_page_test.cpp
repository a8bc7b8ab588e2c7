// The moment publish page in a signed-in window: the photo-library picker
// (its copies, their removal when the page closes), publishing with the
// success overlay that outlives the page, and the failures that keep the
// composer as it was.
#include "core/i18n/language_notifier.h"
#include "core/platform/photo_library.h"
#include "core/platform/platform_registry.h"
#include "core/utils/app_temp_dir.h"
#include "fake_camera.h"
#include "features/moments/pages/media_picker_page.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_publish_page.h"
#include "features/moments/widgets/media_picker_grid.h"
#include "moments_ui_rig.h"
#include "shared/widgets/camera_photo_page.h"
#include "server/json.h"
#include "test_main.h"
#include "ui/shown_texts.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImageReader>
#include <QPushButton>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>

using namespace lirune;

namespace {

// A photo library in memory whose assets have no file on disk, only their
// source bytes: every pick becomes a copy in the app's temporary folder.
class MemoryPhotoLibrary final : public platform::PhotoLibrary {
public:
    // Metadata and content of one entry kept together: listing calls hand out the asset, while
    // thumbnail() and originBytes() find the bytes by asset.id, so ids must be unique or the first
    // match wins.
    struct Item {
        Asset asset;
        QByteArray bytes;
    };
    // List order is the order the picker receives, and tests address images by that position.
    QList<Item> items;

    // Encodes a plain picture as real JPEG data, so it can be decoded as a thumbnail and also
    // compared byte for byte after an upload. The buffer writes straight into out.
    static QByteArray jpeg(QColor c, int w = 160, int h = 120) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        return out;
    }
    // The two comparisons must agree: a video asked for with Kind::videos gives true == true and
    // matches, while an image gives true == false and is left out. Kind::both takes anything
    // except AssetType::other.
    bool matches(Kind k, AssetType t) const {
        return k == Kind::both ? t != AssetType::other : (k == Kind::videos) == (t == AssetType::video);
    }
    // The one filter behind albums(), assetCount() and assets(), so an album's count and its
    // contents cannot disagree for the same kind.
    QList<Asset> of(Kind k) const {
        QList<Asset> out;
        for (const Item &i : items)
            if (matches(k, i.asset.type)) out << i.asset;
        return out;
    }
    QCoro::Task<Permission> requestPermission() override { co_return Permission::full; }
    // With nothing of the kind there is no album at all, rather than an empty one. Otherwise a
    // single album holds everything, which is why the methods below ignore the album id.
    QCoro::Task<QList<Album>> albums(Kind k) override {
        if (of(k).isEmpty()) co_return QList<Album>{};
        co_return QList<Album>{{QStringLiteral("all"), QStringLiteral("所有")}};
    }
    QCoro::Task<int> assetCount(QString, Kind k) override { co_return int(of(k).size()); }
    // The range is half open, from s up to but not including e. mid() cuts it at the end of the
    // list: with 3 images, s = 2 and e = 10 it yields just the last one.
    QCoro::Task<QList<Asset>> assets(QString, Kind k, int s, int e) override { co_return of(k).mid(s, e - s); }
    // The requested size and quality are ignored and the full image is returned. A video gets no
    // thumbnail, since its bytes are no picture.
    QCoro::Task<std::optional<QByteArray>> thumbnail(QString id, int, int, int) override {
        for (const Item &i : items)
            if (i.asset.id == id && i.asset.type == AssetType::image) co_return i.bytes;
        co_return std::nullopt;
    }
    // Having no path to offer leaves originBytes() as the only source of an asset's content.
    QCoro::Task<std::optional<QString>> file(QString) override { co_return std::nullopt; }
    // Unlike thumbnail() this does not look at the type, so the video's bytes are available too.
    // An unknown id gives nullopt.
    QCoro::Task<std::optional<QByteArray>> originBytes(QString id) override {
        for (const Item &i : items)
            if (i.asset.id == id) co_return i.bytes;
        co_return std::nullopt;
    }
};

} // namespace

// Every test runs between init() and cleanup(), with its own window and library. Tests drive pages
// through their widgets and models, wait for asynchronous work with waitUntil(), and move
// animations and timers on by advancing the rig's scheduler.
class MomentPublishPageTest : public QObject, test::MomentsUiCase {
    Q_OBJECT
    std::shared_ptr<MemoryPhotoLibrary> _library;
    // Counts requests that reached the server, including ones it answered with an error, so a
    // refused post still counts as 1.
    int posts() { return int(server().requests(QStringLiteral("/moment/publish"), "POST").size()); }

    // The navigation result is discarded because tests look at the page itself. The pointer is
    // null when the publish page did not end up on top, and it is valid only while that page stays
    // open.
    MomentPublishPage *openPage() {
        (void)MomentNavigation::openPublish(ui().root.get(), false);
        ui().settle();
        return ui().top<MomentPublishPage>();
    }
    // Picks the library's images at `indexes` (in that order) through the picker.
    // The page's picker of images (or of videos), once it has read its album.
    MediaPickerPage *openPicker(MomentPublishPage *page, bool videos = false) {
        // Either call only starts the picker; the page appears later, so the code below has to
        // wait for it.
        if (videos) page->pickVideo();
        else page->pickImages();
        if (!ui().waitUntil([&] { return ui().top<MediaPickerPage>() != nullptr; })) return nullptr;
        auto *picker = ui().top<MediaPickerPage>();
        // Being on top is not enough: until loading ends the asset list may be empty, and callers
        // index it with at() straight away.
        if (!ui().waitUntil([&] { return !picker->model().isLoading(); })) return nullptr;
        return picker;
    }
    // Returns all of the page's images, not just the new ones, or an empty list when a step timed
    // out. The indexes must be distinct: naming one twice would deselect it again and the expected
    // count would never be reached.
    QStringList pickImages(MomentPublishPage *page, const QList<int> &indexes) {
        const int before = int(page->images().size());
        MediaPickerPage *picker = openPicker(page);
        if (!picker) return {};
        for (int i : indexes) picker->model().toggleSelect(picker->model().assets().at(i));
        picker->confirm();
        // Copies are made after confirm() returns, so the count is awaited. Starting from 0
        // images, picking {2, 0} waits for 0 + 2.
        if (!ui().waitUntil([&] { return page->images().size() == before + indexes.size(); })) return {};
        return page->images();
    }
    // An empty list counts as failure, so a pick that returned nothing cannot pass as "all copies
    // are there".
    static bool allExist(const QStringList &paths) {
        for (const QString &p : paths)
            if (!QFile::exists(p)) return false;
        return !paths.isEmpty();
    }
    // An empty list is true here, so callers first establish that there were copies to remove.
    static bool noneExist(const QStringList &paths) {
        for (const QString &p : paths)
            if (QFile::exists(p)) return false;
        return true;
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() {
        QVERIFY(startUi());
        _library = std::make_shared<MemoryPhotoLibrary>();
        // Three different colours give three different byte sequences, which lets a test tell from
        // an uploaded file which asset it came from.
        const QColor tones[] = {QColor(0x42, 0x8B, 0xCA), QColor(0xE0, 0x8E, 0x45), QColor(0x7C, 0xB3, 0x42)};
        for (int i = 0; i < 3; ++i)
            _library->items << MemoryPhotoLibrary::Item{
                {QStringLiteral("camera/roll/%1").arg(i), platform::PhotoLibrary::AssetType::image, 0},
                MemoryPhotoLibrary::jpeg(tones[i])};
        // The video is at index 3 of the library but at index 0 in a picker of videos. Its bytes
        // are filler and cannot be played; the tests only list it.
        _library->items << MemoryPhotoLibrary::Item{
            {QStringLiteral("camera/roll/clip"), platform::PhotoLibrary::AssetType::video, 75}, QByteArray(64, 'v')};
        // The registry shares ownership with _library, so tests can still read the source bytes to
        // compare them with copies and uploads.
        platform::registry().registerPlugin(_library);
    }
    void cleanup() {
        // The window goes first, so no page is still using the library when its plugin is
        // replaced. The registry outlives the window, hence the explicit replacement.
        _ui.reset();
        platform::registry().registerPlugin(
            std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::PhotoLibrary));
        _library.reset();
    }

    // Picked images come back as copies in the app's temporary folder, in
    // the order picked; publishing posts their uploads in that order, closes
    // the page (the copies go with it) and leaves the overlay, which then
    // removes itself.
    void publishFromPicker() {
        MomentPublishPage *page = openPage();
        QVERIFY(page);
        // With neither text nor media there is nothing to publish.
        QVERIFY(!page->canPublish());
        // Picked against library order on purpose: a page that sorted its images would fail the
        // checks below.
        const QStringList copies = pickImages(page, {2, 0});
        QCOMPARE(copies.size(), 2);
        for (const QString &c : copies) {
            QVERIFY(isInAppTemporaryDirectory(c));
            QVERIFY(c.endsWith(QLatin1String(".jpg")));
        }
        QVERIFY(allExist(copies));
        // The first copy must have the size of item 2, the first one picked.
        QCOMPARE(QFileInfo(copies.at(0)).size(), _library->items.at(2).bytes.size());
        page->textField()->setPlainText(QStringLiteral("周末 #野餐"));
        QVERIFY(page->canPublish());
        ui().screenshot(QStringLiteral("moment_publish_page"));

        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("publishButton")), Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] { return posts() == 1; }));
        // The response and the closing follow the request, so this needs its own wait after the
        // post was counted.
        QVERIFY(ui().waitUntil([&] { return ui().top<MomentPublishPage>() == nullptr; }));
        // Looked up in the window rather than through page, which may already be destroyed.
        auto *overlay = ui().find<QWidget>(QStringLiteral("publishSuccessOverlay"));
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        ui().rig.sched->advance(400);
        ui().screenshot(QStringLiteral("moment_publish_success"));
        QVERIFY(ui().waitUntil([&] { return noneExist(copies); }));

        const auto body = testserver::Json::parse(
            server().lastRequest(QStringLiteral("/moment/publish"), "POST")->body.toStdString());
        QCOMPARE(int(body["media_urls"].size()), 2);
        for (int i = 0; i < 2; ++i) {
            // Only the last part of the URL names the stored file: "a/b/x.jpg" becomes "x.jpg"
            // inside the upload folder.
            QFile up(QDir(server().uploadDir())
                         .filePath(QString::fromStdString(body["media_urls"][i].get<std::string>()).section('/', -1)));
            QVERIFY(up.open(QIODevice::ReadOnly));
            // Position 0 must hold item 2 and position 1 item 0. Comparing whole contents also
            // proves that the images were uploaded without being encoded again.
            QCOMPARE(up.readAll(), _library->items.at(i == 0 ? 2 : 0).bytes);
        }
        // Time moves in two steps with settle() between, so that whatever the first step sets off
        // can start before the second moves it on. With the 400 ms above, the overlay has had 2600
        // ms by then.
        ui().rig.sched->advance(1800);
        ui().settle();
        ui().rig.sched->advance(400);
        QVERIFY(ui().waitUntil([&] { return ui().find<QWidget>(QStringLiteral("publishSuccessOverlay")) == nullptr; }));
    }

    // A failure keeps the page, its media and text, and tells which step failed.
    void failuresKeepTheComposer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // How many posts must have reached the server: a failed upload stops before the post,
        // giving 0, while a refused post was sent, giving 1.
        QTest::addColumn<int>("posted");
        QTest::newRow("every upload refused") << "/upload/image" << "上传失败，请重试" << 0;
        QTest::newRow("post refused") << "/moment/publish" << "发布失败，请重试" << 1;
    }
    void failuresKeepTheComposer() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, posted);
        testserver::RouteScript refuse;
        refuse.method = "POST";
        refuse.path = path;
        refuse.status = 500;
        // Minus one keeps the script in force for every matching request, so both images are
        // refused and not just the first.
        refuse.times = -1;
        server().script(refuse);
        MomentPublishPage *page = openPage();
        const QStringList copies = pickImages(page, {0, 1});
        QCOMPARE(copies.size(), 2);
        page->textField()->setPlainText(QStringLiteral("再试一次"));
        page->publish();
        // The message marks the end of the attempt; the state checked below is settled only after
        // it.
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == text; }));
        QCOMPARE(posts(), posted);
        // Compares pointers, so a closed and reopened composer would not pass.
        QCOMPARE(ui().top<MomentPublishPage>(), page);
        QVERIFY(!page->isPublishing());
        QVERIFY(!page->isUploading());
        QCOMPARE(page->images(), copies);
        QCOMPARE(page->textField()->toPlainText(), QStringLiteral("再试一次"));
        QVERIFY(allExist(copies));
    }

    // Outside Simplified Chinese the composer and its sheets show no text of
    // another language (no Chinese in English, no Simplified-only forms in
    // Traditional Chinese): opened in the language, and after a live change.
    void noChineseOutsideSimplified_data() {
        QTest::addColumn<QString>("opened"); // the button whose sheet is read; "" the page
        // The enum travels as an int and is cast back in the test, as int is a type QFETCH handles
        // without registration.
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("live");
        using L = i18n::AppLanguage;
        // Three views, two languages and two ways of reaching the language make 12 rows. The empty
        // name stands for the page and appears as "page" in the row's name.
        for (const char *opened : {"", "visibilityChip", "toolTopic"})
            for (const L::Value language : {L::en, L::zhTW})
                for (const bool live : {false, true})
                    QTest::addRow("%s %s %s", *opened ? opened : "page", qPrintable(L(language).code()),
                                  live ? "live" : "opened")
                        << QString::fromLatin1(opened) << int(language) << live;
    }
    void noChineseOutsideSimplified() {
        QFETCH(QString, opened);
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        auto languages = ui().rig.c->read(i18n::languageProvider);
        // A live row starts in Simplified Chinese and switches once the page exists, which catches
        // texts set only at construction. The other rows have the language in place before the
        // page is built.
        QCoro::waitFor(languages->setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn));
        MomentPublishPage *page = openPage();
        QVERIFY(page);
        if (live) QCoro::waitFor(languages->setLanguage(shownIn));
        ui().settle();
        QWidget *view = page;
        if (!opened.isEmpty()) {
            page->findChild<QAbstractButton *>(opened)->click();
            ui().settle();
            // The sheet is searched for in the whole window, not among the page's children.
            view = ui().find<QWidget>(opened == QLatin1String("visibilityChip") ? QStringLiteral("visibilitySheet")
                                                                                : QStringLiteral("topicSheet"));
            QVERIFY(view);
        }
        QStringList texts = test::shownTexts(view);
        // Without any text the check for foreign text would pass without having looked at
        // anything.
        QVERIFY(!texts.isEmpty());
        // The hot topics are the server's.
        texts.removeIf([](const QString &t) { return t.startsWith(QLatin1Char('#')); });
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        // The other tests compare against Simplified Chinese literals, so the language goes back
        // to it.
        QCoro::waitFor(languages->setLanguage(i18n::AppLanguage::zhCN));
    }

    // Closing the page drops everything, removes the picker's copies, posts nothing.
    void closingRemovesCopies() {
        MomentPublishPage *page = openPage();
        const QStringList copies = pickImages(page, {1});
        // Needed before the wait below, which an empty list would satisfy at once.
        QVERIFY(allExist(copies));
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("publishBack")), Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] { return noneExist(copies); }));
        QCOMPARE(ui().top<MomentPublishPage>(), nullptr);
        QCOMPARE(posts(), 0);
    }

    // "拍照" takes the picture through the camera page: it joins the images,
    // scaled to fit 1920 px, and goes with the page.
    void photoFromTheCamera() {
        // The test keeps its own reference because it plays the device: it delivers the frames and
        // the captured picture through the session.
        auto camera = std::make_shared<test::FakeCamera>();
        platform::registry().registerPlugin(camera);
        MomentPublishPage *page = openPage();
        page->takePhoto();
        QVERIFY(ui().waitUntil([&] { return ui().top<CameraPhotoPage>() != nullptr; }));
        auto *photo = ui().top<CameraPhotoPage>();
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(QColor(0x42, 0x8B, 0xCA));
        // The session is the channel for the calls below, so it must exist before they dereference
        // it.
        QVERIFY(camera->session);
        // The order follows a real capture: a preview frame arrives, the shutter is pressed, then
        // the device answers with the picture.
        camera->session->onFrame(picture);
        photo->shutterButton()->click();
        camera->session->onCaptured(picture);
        QVERIFY(ui().waitUntil([&] { return page->images().size() == 1; }));
        QCOMPARE(ui().top<MomentPublishPage>(), page);
        const QString taken = page->images().first();
        // The longer side sets the scale: 1920 / 4000 = 0.48, and 3000 × 0.48 = 1440. QImageReader
        // takes the size from the stored file.
        QCOMPARE(QImageReader(taken).size(), QSize(1920, 1440));
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("publishBack")), Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] { return !QFile::exists(taken); }));
        // cleanup() replaces only the photo library, so this test does its own replacement here.
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::QrScanner));
    }

    // "完成" fades in with the first pick and out after the last one is
    // taken back, taking no taps while it goes; a second pick while it shows
    // does not fade it again.
    void pickerDoneFadesInAndOut() {
        MomentPublishPage *page = openPage();
        MediaPickerPage *picker = openPicker(page);
        QVERIFY(picker);
        auto *done = picker->findChild<QAbstractButton *>(QStringLiteral("pickerDone"));
        // Fetches the effect anew on each call instead of keeping a pointer to it. The button must
        // have an opacity effect whenever this is called.
        const auto opacity = [&] { return qobject_cast<QGraphicsOpacityEffect *>(done->graphicsEffect())->opacity(); };
        const auto advance = [&](qint64 ms) {
            ui().rig.sched->advance(ms);
            ui().settle();
        };
        const auto first = picker->model().assets().at(0);
        const auto second = picker->model().assets().at(1);
        QVERIFY(done->isHidden());
        QVERIFY(picker->model().toggleSelect(first));
        QVERIFY(!done->isHidden());
        advance(MediaPickerPage::kDoneFadeMs / 2);
        // The wide band checks that the fade is under way without depending on its exact easing
        // curve.
        QVERIFY2(opacity() > 0.2 && opacity() < 0.8, qPrintable(QString::number(opacity())));
        // The extra 20 ms carries the clock past the end of the fade, so the final value can be
        // compared exactly.
        advance(MediaPickerPage::kDoneFadeMs / 2 + 20);
        QCOMPARE(opacity(), 1.0);
        QVERIFY(picker->model().toggleSelect(second));
        // No time has passed since the second pick, so a restarted fade would show here as a value
        // below 1.
        QCOMPARE(opacity(), 1.0);
        // Taking back the second pick leaves one selected; only the next line empties the
        // selection and starts the fade out.
        QVERIFY(picker->model().toggleSelect(second));
        QVERIFY(picker->model().toggleSelect(first));
        advance(MediaPickerPage::kDoneFadeMs / 2);
        QVERIFY(!done->isHidden());
        QVERIFY2(opacity() > 0.2 && opacity() < 0.8, qPrintable(QString::number(opacity())));
        // The button is still visible at this point, so hiding alone would not keep taps away from
        // it.
        QVERIFY(done->testAttribute(Qt::WA_TransparentForMouseEvents));
        advance(MediaPickerPage::kDoneFadeMs / 2 + 20);
        QVERIFY(done->isHidden());
    }

    // A picked tile's veil and circle change over 150 ms: at the pick the
    // tile still looks as before, half way it is between, then picked;
    // letting it go runs back the same way.
    void pickerTileSelectionChanges() {
        MomentPublishPage *page = openPage();
        MediaPickerPage *picker = openPicker(page);
        QVERIFY(picker);
        // A thumbnail arriving later would change the tile's pixels and be mistaken for a
        // selection change.
        QVERIFY(ui().waitUntil([&] { return picker->grid()->hasThumbnailAnswer(QStringLiteral("camera/roll/0")); }));
        MediaPickerGrid *grid = picker->grid();
        const QRect tile = grid->tileRect(0);
        // Near the bottom left corner, well away from the circle at the top right, so this pixel
        // shows the veil alone.
        const QPoint veil(tile.left() + 12, tile.bottom() - 12);
        const QPoint disc(tile.right() - 17 - 6, tile.top() + 17); // inside the circle, beside its number
        // Advances the clock and then grabs the grid. Passing 0 moves no time, which gives the
        // look right after a toggle, before the animation has progressed.
        const auto lookAfter = [&](qint64 ms) {
            ui().rig.sched->advance(ms);
            ui().settle();
            return grid->viewport()->grab().toImage();
        };
        // Sums the differences of the three channels at one point, from 0 for the same colour to
        // 765 for black against white. Colours (10, 20, 30) and (20, 20, 50) are 30 apart.
        const auto apart = [](const QImage &a, const QImage &b, QPoint at) {
            const QColor x = a.pixelColor(at), y = b.pixelColor(at);
            return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
        };
        const auto asset = picker->model().assets().at(0);
        const QImage before = lookAfter(0);
        QVERIFY(picker->model().toggleSelect(asset));
        const QImage atPick = lookAfter(0);
        const QImage halfWay = lookAfter(MediaPickerGrid::kSelectionMs / 2);
        const QImage picked = lookAfter(MediaPickerGrid::kSelectionMs / 2 + 20);
        for (const QPoint at : {veil, disc}) {
            QCOMPARE(apart(atPick, before, at), 0);
            QVERIFY(apart(picked, before, at) > 40);
            // Being clearly away from both ends rules out a jump at the start as well as one at
            // the end.
            QVERIFY(apart(halfWay, before, at) > 10 && apart(halfWay, picked, at) > 10);
        }
        QVERIFY(picker->model().toggleSelect(asset)); // let go
        const QImage atRelease = lookAfter(0);
        const QImage backHalfWay = lookAfter(MediaPickerGrid::kSelectionMs / 2);
        const QImage after = lookAfter(MediaPickerGrid::kSelectionMs / 2 + 20);
        for (const QPoint at : {veil, disc}) {
            QCOMPARE(apart(atRelease, picked, at), 0);
            QVERIFY(apart(backHalfWay, before, at) > 10 && apart(backHalfWay, picked, at) > 10);
            // Exactly 0, so the selection may leave no trace on the tile.
            QCOMPARE(apart(after, before, at), 0);
        }
    }

    // The picker lists the library, numbers the picks and caps them.
    void pickerScreenshot() {
        MomentPublishPage *page = openPage();
        MediaPickerPage *videos = openPicker(page, true);
        QVERIFY(videos);
        QCOMPARE(videos->model().assets().size(), 1);
        QCOMPARE(videos->model().maxCount(), 1);
        // Leaves the video picker without confirming, so the page is on top again before it opens
        // the picker of images.
        ui().nav->pop();
        ui().settle();
        MediaPickerPage *picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(ui().waitUntil([&] { return picker->grid()->hasThumbnailAnswer(QStringLiteral("camera/roll/2")); }));
        QCOMPARE(picker->model().maxCount(), 9);
        // Asset 1 is picked before asset 0, so the numbers in the screenshot follow the order of
        // picking and not the position in the grid.
        QVERIFY(picker->model().toggleSelect(picker->model().assets().at(1)));
        QVERIFY(picker->model().toggleSelect(picker->model().assets().at(0)));
        // Lets the button finish fading in, so the screenshot shows it fully.
        ui().rig.sched->advance(MediaPickerPage::kDoneFadeMs);
        ui().screenshot(QStringLiteral("media_picker_page"));
        QCOMPARE(picker->findChild<QAbstractButton *>(QStringLiteral("pickerDone"))->text(), QStringLiteral("完成 (2)"));
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("pickerClose")), Qt::LeftButton);
        ui().settle();
        QCOMPARE(ui().top<MomentPublishPage>(), page);
        // Closing is not confirming: the two picks are dropped and no image reaches the page.
        QVERIFY(page->images().isEmpty());
    }
};

LIRUNE_TEST_MAIN(MomentPublishPageTest)
#include "moment_publish_page_test.moc"
