// The desktop's photo library (XDG Pictures and Videos folders) and the
// picker's state over it, on a fixture folder of generated JPEGs, PNGs and
// small Matroska videos of known length.
#include "core/services/video_thumbnail.h"
#include "core/utils/app_temp_dir.h"
#include "core/platform/platform_registry.h"
#include "core/services/storage/preferences.h"
#include "fake_platform.h"
#include "features/moments/pages/media_picker_page.h"
#include "features/moments/providers/media_picker_model.h"
#include "features/moments/providers/photo_library_folders.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "xdg_photo_library.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace lirune;
using linux_platform::XdgPhotoLibrary;
using Kind = platform::PhotoLibrary::Kind;
using AssetType = platform::PhotoLibrary::AssetType;

namespace {

// A Matroska file of 32 x 24 MJPEG frames, one at each of the given seconds,
// each lasting one second: its length is the last second + 1.
bool writeTestVideo(const QString &path, const QList<int> &seconds) {
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext *oc = nullptr;
    // At this point nothing has been allocated yet, so this is the one exit that may skip the
    // clean-up at the end; later failures only clear ok and run on to it.
    if (avformat_alloc_output_context2(&oc, nullptr, "matroska", name.constData()) < 0) return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVCodecContext *cc = avcodec_alloc_context3(codec);
    cc->width = 32;
    cc->height = 24;
    cc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // Timestamps are in milliseconds: a frame at second 74 gets pts 74000, and a duration of 1000
    // is one second.
    cc->time_base = {1, 1000};
    // Matroska keeps the codec's setup data in the file header rather than in the packets. The
    // encoder has to know this before avcodec_open2, so the flag cannot be set later.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(cc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
    // This is only a request: avformat_write_header may pick another time base for the stream,
    // which is why drain rescales each packet instead of assuming milliseconds.
    st->time_base = {1, 1000};
    ok = ok && avio_open(&oc->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    frame->format = cc->pix_fmt;
    frame->width = cc->width;
    frame->height = cc->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket *pkt = av_packet_alloc();
    // Writes out the packets the encoder has ready. The loop ends on the first negative result,
    // which means either that the encoder wants more input or that it is fully flushed. The
    // duration is set before the rescale so that it is converted together with the timestamps.
    // av_interleaved_write_frame takes over the packet's data and leaves pkt blank, so one packet
    // serves the whole file.
    auto drain = [&] {
        while (avcodec_receive_packet(cc, pkt) >= 0) {
            pkt->duration = 1000;
            av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    for (int s : seconds) {
        if (!ok) break;
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own copy if so, before the planes are overwritten.
        av_frame_make_writable(frame);
        // A flat grey that depends on the second: 74 gives 154 and 3724 gives 104. Rows are filled
        // one at a time because linesize may be larger than the width through padding.
        for (int y = 0; y < frame->height; ++y) memset(frame->data[0] + y * frame->linesize[0], 80 + s % 100, frame->width);
        // The two colour planes of 4:2:0 are half as wide and half as high, here 16 x 12, and 128
        // is their neutral value.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < frame->height / 2; ++y) memset(frame->data[p] + y * frame->linesize[p], 128, frame->width / 2);
        frame->pts = qint64(s) * 1000;
        ok = avcodec_send_frame(cc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that the input has ended, so the drain after it also gets
    // packets that were held back.
    avcodec_send_frame(cc, nullptr);
    drain();
    // The trailer may only be written after a successful header, hence the check. It also
    // completes the file, including its total length.
    if (ok) ok = av_write_trailer(oc) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&cc);
    // The output has to be closed while oc still exists, since the pb handle lives inside it.
    avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

QImage photoTestPicture(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QStringList albumNames(const QList<platform::PhotoLibrary::Album> &albums) {
    QStringList out;
    for (const auto &a : albums) out << a.name;
    return out;
}

// The library, except that the listed assets have no file on disk.
class NoFileLibrary final : public platform::PhotoLibrary {
public:
    // Keeps only a reference, so the wrapped library must outlive this object.
    explicit NoFileLibrary(XdgPhotoLibrary &inner) : _inner(inner) {}
    // Asset ids for which file() answers nullopt; other ids go to the wrapped library. Tests fill
    // the set directly.
    QSet<QString> noFile;
    // The same for originBytes(). The two sets are independent: an id only in noFile can still be
    // had as bytes, one in both cannot be had at all.
    QSet<QString> noBytes;
    QCoro::Task<Permission> requestPermission() override { co_return Permission::full; }
    QCoro::Task<QList<Album>> albums(Kind k) override { co_return co_await _inner.albums(k); }
    QCoro::Task<int> assetCount(QString id, Kind k) override { co_return co_await _inner.assetCount(id, k); }
    QCoro::Task<QList<Asset>> assets(QString id, Kind k, int s, int e) override {
        co_return co_await _inner.assets(id, k, s, e);
    }
    QCoro::Task<std::optional<QByteArray>> thumbnail(QString id, int w, int h, int q) override {
        co_return co_await _inner.thumbnail(id, w, h, q);
    }
    QCoro::Task<std::optional<QString>> file(QString id) override {
        if (noFile.contains(id)) co_return std::nullopt;
        co_return co_await _inner.file(id);
    }
    QCoro::Task<std::optional<QByteArray>> originBytes(QString id) override {
        if (noBytes.contains(id)) co_return std::nullopt;
        co_return co_await _inner.originBytes(id);
    }

private:
    XdgPhotoLibrary &_inner;
};

} // namespace

// The tests share one folder tree, built once by initTestCase and left as it is by them, except
// that foreignIdsRefused adds a file outside both library folders. Each test makes its own library
// over the tree; addedFolders works in a separate temporary folder.
class PhotoLibraryTest : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    QString _pictures, _videos;
    // The library uses a file's canonical path as its asset id, so this table also translates ids
    // back to short names.
    QHash<QString, QString> _paths; // short name -> path

    // Gives an existing file its age and its short name; the content must have been written
    // before. The ages fix the newest-first order the tests expect, so they have to stay distinct.
    QString make(const QString &shortName, const QString &relative, int ageSeconds) {
        const QString path = QDir(_dir.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.exists()) {
            // setFileTime needs an open file. ReadWrite keeps the content, whereas WriteOnly alone
            // would empty it.
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        }
        // canonicalFilePath resolves symbolic links, for instance in the temporary folder's own
        // path, and is empty for a file that does not exist.
        _paths.insert(shortName, QFileInfo(path).canonicalFilePath());
        return path;
    }
    // The library gets video stills and lengths through the two callbacks, here the real
    // VideoThumbnail functions, so the generated Matroska files are really decoded.
    std::unique_ptr<XdgPhotoLibrary> library() {
        return std::make_unique<XdgPhotoLibrary>(_pictures, _videos,
                                                 [](const QString &p) { return VideoThumbnail::firstFrame(p); },
                                                 [](const QString &p) { return VideoThumbnail::durationSeconds(p); });
    }
    QStringList assetNames(const QList<platform::PhotoLibrary::Asset> &assets) {
        QStringList out;
        // An id missing from the table stands for itself, so a failed comparison shows the
        // unexpected path instead of an empty name.
        for (const auto &a : assets) out << _paths.key(a.id, a.id);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        QVERIFY(_dir.isValid());
        _pictures = QDir(_dir.path()).filePath(QStringLiteral("Pictures"));
        _videos = QDir(_dir.path()).filePath(QStringLiteral("Videos"));
        QDir().mkpath(_pictures);
        QDir().mkpath(_videos);
        // Newest first: short (10 s old), b (20), c (30), a (40), long (50).
        QVERIFY(photoTestPicture(1200, 800, Qt::red).save(QDir(_pictures).filePath("a.jpg"), "JPEG"));
        QVERIFY(QDir().mkpath(QDir(_pictures).filePath("Holiday")));
        QVERIFY(photoTestPicture(600, 900, Qt::green).save(QDir(_pictures).filePath("Holiday/b.png"), "PNG"));
        // The format has to be named, because QImage::save would otherwise derive it from the
        // extension.
        QVERIFY(photoTestPicture(100, 100, Qt::blue).save(QDir(_pictures).filePath("Holiday/c"), "JPEG")); // no extension
        // Must not turn up in any album: the image count stays at 3 although Pictures holds four
        // files.
        QFile notes(QDir(_pictures).filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        // The last frame starts at second 74 and lasts one second, so the length is 75 s; the long
        // video below comes to 3725 s in the same way.
        QVERIFY(writeTestVideo(QDir(_videos).filePath("short.mkv"), {0, 74}));
        QDir().mkpath(QDir(_videos).filePath("Long"));
        QVERIFY(writeTestVideo(QDir(_videos).filePath("Long/long.mkv"), {0, 3724}));
        // Ages are set only after everything is written, since writing a file would reset its
        // modification time to now.
        make("short", "Videos/short.mkv", 10);
        make("b", "Pictures/Holiday/b.png", 20);
        make("c", "Pictures/Holiday/c", 30);
        make("a", "Pictures/a.jpg", 40);
        make("long", "Videos/Long/long.mkv", 50);
    }

    // "所有" first with everything of the kind, then one album per sub-folder
    // that holds that kind; assets newest first, by MIME type (not extension).
    void albumsAndAssets_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("all");
        // The first count includes the sub-folder: a.jpg plus the two files in Holiday make 3. A
        // picture directly in Pictures has no album besides the first.
        QTest::newRow("images") << Kind::images << QStringList{"所有", "Holiday"} << QList<int>{3, 2}
                                << QStringList{"b", "c", "a"};
        QTest::newRow("videos") << Kind::videos << QStringList{"所有", "Long"} << QList<int>{2, 1}
                                << QStringList{"short", "long"};
        // Pictures and videos are merged by age, not listed folder by folder: short (10 s) comes
        // before b (20 s), and long (50 s) after a (40 s).
        QTest::newRow("both") << Kind::both << QStringList{"所有", "Holiday", "Long"} << QList<int>{5, 2, 1}
                              << QStringList{"short", "b", "c", "a", "long"};
    }
    void albumsAndAssets() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, albums);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, all);
        auto lib = library();
        const auto list = QCoro::waitFor(lib->albums(kind));
        QCOMPARE(albumNames(list), albums);
        QList<int> got;
        // The counts are asked for with the ids that albums() returned, and with the same kind,
        // since an album's count depends on it.
        for (const auto &a : list) got << QCoro::waitFor(lib->assetCount(a.id, kind));
        QCOMPARE(got, counts);
        // The end may lie beyond the last asset; the list is simply shorter. The 1 to 3 range
        // below meets this too: with videos it holds only "long", as there are two in all.
        QCOMPARE(assetNames(QCoro::waitFor(lib->assets(list.first().id, kind, 0, 100))), all);
        // A range is the slice [start, end) of that order.
        QCOMPARE(assetNames(QCoro::waitFor(lib->assets(list.first().id, kind, 1, 3))), all.mid(1, 2));
    }

    // Video lengths come from the files; the tile reads minutes:seconds.
    void videoDurations() {
        auto lib = library();
        // "all" is the fixed id of the first album, so it can be used without calling albums()
        // first.
        const auto videos = QCoro::waitFor(lib->assets(QStringLiteral("all"), Kind::videos, 0, 10));
        QCOMPARE(videos.size(), 2);
        QCOMPARE(videos.at(0).type, AssetType::video);
        QCOMPARE(MediaPickerModel::durationText(videos.at(0).durationSeconds), QStringLiteral("1:15"));
        QCOMPARE(MediaPickerModel::durationText(videos.at(1).durationSeconds), QStringLiteral("62:05"));
    }

    void durationText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0:00";
        QTest::newRow("9") << 9 << "0:09";
        QTest::newRow("75") << 75 << "1:15";
        // Minutes run on past 59 instead of turning into hours: 3725 = 62 x 60 + 5. Seconds are
        // padded to two digits.
        QTest::newRow("3725") << 3725 << "62:05";
    }
    void durationText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(MediaPickerModel::durationText(seconds), text);
    }

    // Thumbnails are JPEGs that cover the asked box; videos give their still.
    void thumbnails_data() {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QSize>("size");
        // Covering 300 x 300 means the shorter side becomes 300: 1200 x 800 is scaled by 300/800
        // to 450 x 300. The portrait picture, 600 x 900, is halved to 300 x 450.
        QTest::newRow("landscape picture") << "a" << QSize(450, 300);
        QTest::newRow("portrait picture") << "b" << QSize(300, 450);
        // Pictures smaller than the box are not enlarged, and the same goes for the 32 x 24 video
        // still.
        QTest::newRow("small picture stays") << "c" << QSize(100, 100);
        QTest::newRow("video still") << "short" << QSize(32, 24);
    }
    void thumbnails() {
        QFETCH(QString, asset);
        QFETCH(QSize, size);
        auto lib = library();
        const auto bytes = QCoro::waitFor(lib->thumbnail(_paths.value(asset), 300, 300, 85));
        QVERIFY(bytes);
        // FF D8 opens every JPEG. For "b" this shows that the PNG was encoded anew and not passed
        // through.
        QVERIFY(bytes->startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(*bytes).size(), size);
    }

    // Only files of the library are served, whatever id is asked for.
    void foreignIdsRefused() {
        auto lib = library();
        // A proper picture right beside the library's folders, so a refusal can only come from
        // where it lies, not from what it contains.
        QFile outside(QDir(_dir.path()).filePath("outside.jpg"));
        QVERIFY(photoTestPicture(10, 10, Qt::black).save(outside.fileName(), "JPEG"));
        // The second id starts with the Pictures path and leaves it through "..", so comparing the
        // beginning of the text would not be enough to refuse it.
        for (const QString &id : {outside.fileName(), _pictures + QStringLiteral("/../outside.jpg"),
                                  QStringLiteral("/etc/passwd")}) {
            QCOMPARE(QCoro::waitFor(lib->file(id)), std::nullopt);
            QCOMPARE(QCoro::waitFor(lib->originBytes(id)), std::nullopt);
            QCOMPARE(QCoro::waitFor(lib->thumbnail(id, 50, 50, 80)), std::nullopt);
        }
        // The counterpart: a library file is still served, so the refusals above do not come from
        // a library that refuses everything.
        QCOMPARE(QCoro::waitFor(lib->file(_paths.value("a"))), std::optional<QString>(_paths.value("a")));
    }

    // Selection order gives the numbers; deselecting renumbers; the limit holds.
    void selection() {
        auto lib = library();
        MediaPickerModel model(lib.get(), 2, true, false);
        // Also opens the first album, which is why assets() is filled right after it.
        QCoro::waitFor(model.loadAlbums());
        QCOMPARE(model.assets().size(), 5);
        const auto assets = model.assets(); // short, b, c, a, long
        // toggleSelect returns whether the selection changed. It is false only for the refused
        // third pick here, which leaves the first two selected.
        QVERIFY(model.toggleSelect(assets[1]));
        QVERIFY(model.toggleSelect(assets[2]));
        QVERIFY(!model.toggleSelect(assets[3])); // full
        QCOMPARE(model.limitText(), QStringLiteral("最多选择 2 个"));
        QVERIFY(model.toggleSelect(assets[1])); // deselect the first
        // Indexes count from 0: with b gone, c moves from 1 to 0. That also frees a place, so
        // short can be added next.
        QCOMPARE(model.selectedIndex(assets[2].id), 0);
        QVERIFY(model.toggleSelect(assets[0]));
        // Another album keeps the selection.
        QCoro::waitFor(model.selectAlbum(model.albums().at(1)));
        QCOMPARE(model.currentAlbum()->name, QStringLiteral("Holiday"));
        // short is not in Holiday and still counts, so the selection does not depend on the assets
        // on show.
        QCOMPARE(model.selectedAssets().size(), 2);
        const auto files = QCoro::waitFor(model.confirm());
        QVERIFY(files);
        QCOMPARE(files->size(), 2);
        // The files come in selection order, c and then short, although the library lists short
        // first.
        QCOMPARE(files->at(0).path, _paths.value("c"));
        QCOMPARE(files->at(0).isVideo, false);
        QCOMPARE(files->at(1).path, _paths.value("short"));
        QCOMPARE(files->at(1).isVideo, true);

        // With a limit of 0 nothing can be selected, and confirm answers nullopt rather than an
        // empty list.
        MediaPickerModel none(lib.get(), 0, false, false);
        QCoro::waitFor(none.loadAlbums());
        QVERIFY(!none.toggleSelect(none.assets().first()));
        QCOMPARE(none.limitText(), QStringLiteral("最多选择 0 个"));
        QCOMPARE(QCoro::waitFor(none.confirm()), std::nullopt);
    }

    // Without a file the source bytes are copied into the app's temporary
    // folder with an extension of the asset's kind; an asset with neither is
    // left out. removeCopy deletes the copy and its folder, nothing else.
    void copiesWhenNoFile() {
        auto inner = library();
        NoFileLibrary lib(*inner);
        // This makes three cases: short and c can only be had as bytes, a not at all, and b still
        // has its file.
        lib.noFile = {_paths.value("short"), _paths.value("c"), _paths.value("a")};
        lib.noBytes = {_paths.value("a")};
        MediaPickerModel model(&lib, 9, true, false);
        QCoro::waitFor(model.loadAlbums());
        // The outer loop sets the selection order to short, c, a, b whatever order the library
        // lists them in; the indexes into the confirmed files below rely on it.
        for (const QString &name : {"short", "c", "a", "b"})
            for (const auto &asset : model.assets())
                if (asset.id == _paths.value(name)) QVERIFY(model.toggleSelect(asset));
        const auto files = QCoro::waitFor(model.confirm());
        QVERIFY(files);
        QCOMPARE(files->size(), 3); // "a" has neither file nor bytes
        // a was third in the selection; leaving it out moves b up to index 2.
        const SelectedMedia video = files->at(0), picture = files->at(1), onDisk = files->at(2);
        QVERIFY(isInAppTemporaryDirectory(video.path));
        QVERIFY(video.path.endsWith(QLatin1String(".mkv")));
        QVERIFY(video.isVideo);
        QVERIFY(picture.path.endsWith(QLatin1String(".jpg"))); // sniffed: the file has no extension
        // An asset with a file keeps its own path; no copy is made.
        QCOMPARE(onDisk.path, _paths.value("b"));
        QFile copy(video.path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile source(_paths.value("short"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());

        const QString folder = QFileInfo(video.path).absolutePath();
        MediaPickerModel::removeCopy(video.path);
        // Any confirmed path may be passed here, so callers need not remember which ones are
        // copies.
        MediaPickerModel::removeCopy(onDisk.path); // the user's own file: untouched
        QVERIFY(!QFile::exists(video.path));
        QVERIFY(!QDir(folder).exists());
        QVERIFY(QFile::exists(onDisk.path));
        MediaPickerModel::removeCopy(picture.path);
        QVERIFY(!QFile::exists(picture.path));
    }

    // With empty XDG folders the library is empty; a folder added through
    // the file dialog (from the empty picker) is remembered and its photos,
    // and those of its sub-folders, become albums of their own; light and dark.
    void addedFolders_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void addedFolders() {
        QFETCH(bool, dark);
        QTemporaryDir root;
        const QString emptyPictures = root.filePath(QStringLiteral("Pictures"));
        const QString elsewhere = root.filePath(QStringLiteral("Photos"));
        QVERIFY(QDir().mkpath(emptyPictures));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/Trip")));
        QVERIFY(photoTestPicture(40, 30, Qt::red).save(elsewhere + QStringLiteral("/d.jpg"), "JPEG"));
        QVERIFY(photoTestPicture(30, 40, Qt::blue).save(elsewhere + QStringLiteral("/Trip/e.png"), "PNG"));
        // The added folders are kept in preferences, which outlast a single run of this test.
        // Without this the second row would start with the first row's folder and not with an
        // empty picker.
        Preferences::instance().remove(QString::fromLatin1(photo_library_folders::kPreferenceKey));
        auto lib = std::make_shared<XdgPhotoLibrary>(emptyPictures, emptyPictures);
        auto dialogs = std::make_shared<test::FakeFileDialogs>();
        dialogs->nextFolder = elsewhere;
        // The page is given no library or dialog of its own and finds both through the registry,
        // so they must be registered before it is built.
        platform::PlatformRegistry::instance().registerPlugin(lib);
        platform::PlatformRegistry::instance().registerPlugin(dialogs);
        // Clears the registry even when a failed check returns early. It is declared before the
        // page, so it is destroyed after it and the page never outlives its plugins.
        struct Unregister {
            ~Unregister() { platform::PlatformRegistry::instance().clear(); }
        } unregister;

        MediaPickerPage page(dark, 9, true, false);
        page.resize(400, 600);
        page.show();
        QTRY_VERIFY(!page.model().isLoading());
        QVERIFY(page.model().albums().isEmpty());
        auto *add = page.findChild<QPushButton *>(QStringLiteral("pickerAddFolder"));
        QVERIFY(add && add->isVisible());
        QVERIFY(!test::saveGrab(&page, dark ? QStringLiteral("media_picker_empty_dark")
                                            : QStringLiteral("media_picker_empty_light"))
                     .isEmpty());
        add->click();
        // The click only starts the work: asking for the folder, storing it and reloading all go
        // through the event loop, which this check keeps running until both pictures appear.
        QTRY_COMPARE(page.model().assets().size(), qsizetype(2));
        QCOMPARE(dialogs->folderAsked, QStringList{QStringLiteral("选择存放照片的文件夹")});
        QCOMPARE(photo_library_folders::added(), QStringList{QDir::cleanPath(elsewhere)});
        // Unlike Pictures itself, an added folder gets an album for the files directly in it:
        // "Photos" holds d.jpg and "Trip" holds e.png.
        QCOMPARE(albumNames(page.model().albums()), (QStringList{"所有", "Photos", "Trip"}));
        // The library was built before the folder was added, yet it now serves files from there,
        // so the set of folders it accepts is not fixed at construction.
        QVERIFY(QCoro::waitFor(lib->file(elsewhere + QStringLiteral("/Trip/e.png"))));
        // A new picker (another page, a later start) finds the folder again.
        MediaPickerModel again(lib.get(), 9, true, false);
        QCoro::waitFor(again.loadAlbums());
        QCOMPARE(again.assets().size(), qsizetype(2));
    }
};

LIRUNE_TEST_MAIN(PhotoLibraryTest)
#include "photo_library_test.moc"
