#include "bubble_context_stub.h"
#include "core/async/shared_future.h"
#include "core/platform/photo_saver.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_config.h"
#include "core/ui/app_toast.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/image_bubble.h"
#include "shared/widgets/image_preview_page.h"
#include "features/chat/widgets/message_bubble/media_caption.h"
#include "features/chat/widgets/message_bubble/media_picture.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "integration/loopback_http_fixture.h"
#include "shared/widgets/glass_pieces.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

using namespace lirune;

namespace {

MessageItem imageMessage(std::optional<qint64> w, std::optional<qint64> h, bool mine = false) {
    MessageItem m;
    m.id = QStringLiteral("m-3");
    m.chatId = QStringLiteral("c-1");
    m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-4");
    m.senderName = QStringLiteral("Ann");
    m.type = MessageItemType::image;
    m.width = w;
    m.height = h;
    m.isMine = mine;
    m.seq = 4;
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(7, 30)));
    return m;
}

// Saves by recording the files; answers as told, or waits until released.
class RecordingPhotoSaver final : public platform::PhotoSaver {
public:
    QCoro::Task<bool> saveImage(QString file) override {
        saved << file;
        QFile handed(file);
        contents << (handed.open(QIODevice::ReadOnly) ? handed.readAll() : QByteArray());
        if (hold) {
            auto waiting = released.future();
            co_await waiting;
        }
        co_return answer;
    }
    QCoro::Task<bool> saveVideo(QString file) override {
        saved << file;
        co_return answer;
    }
    QStringList saved;
    QList<QByteArray> contents; // of each file when it was handed over
    bool answer = true;
    bool hold = false;
    Completer<bool> released;
};

QString writePicture(const QString &dir, const QString &name, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    const QString path = QDir(dir).filePath(name);
    img.save(path, "PNG");
    return path;
}

// The own row of a 2000 × 1000 picture file in `dir`, laid out 900 wide.
struct BigPictureRow {
    explicit BigPictureRow(const QString &dir) {
        row.message = imageMessage(2000, 1000, true);
        row.message.localPath = writePicture(dir, QStringLiteral("big.png"), QSize(2000, 1000));
        layout = row.layout(900, 1200, false, ctx);
    }
    test::BubbleContextStub ctx;
    MessageBubble row;
    MessageBubble::Layout layout;
};

// Counts the toasts put on an overlay layer.
class ToastCounter final : public QObject {
public:
    explicit ToastCounter(QWidget *host) { host->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(e)->child();
            if (child->objectName() == QLatin1String("appToast")) ++count;
        }
        return false;
    }
};

} // namespace

class ImageBubblesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ApiConfig::configure(QStringLiteral("media.example:8443"), QString()); }

    // The picture box from the pixel size: 280 wide, or 400 high when that
    // is taller; the ratio kept within 0.5 … 2.2; a fixed box without sizes.
    void pictureSize_data() {
        QTest::addColumn<std::optional<qint64>>("w");
        QTest::addColumn<std::optional<qint64>>("h");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("covers");
        using O = std::optional<qint64>;
        QTest::newRow("1080x1920") << O(1080) << O(1920) << QSizeF(225, 400) << true;
        QTest::newRow("4000x1000") << O(4000) << O(1000) << QSizeF(280, 280 / 2.2) << true;
        QTest::newRow("100x1000") << O(100) << O(1000) << QSizeF(200, 400) << true;
        QTest::newRow("square") << O(500) << O(500) << QSizeF(280, 280) << true;
        QTest::newRow("height 0") << O(640) << O(0) << QSizeF(280, 201.6) << false;
        QTest::newRow("no height") << O(640) << O() << QSizeF(280, 201.6) << false;
        QTest::newRow("negative width") << O(-1) << O(300) << QSizeF(280, 201.6) << false;
    }
    void pictureSize() {
        QFETCH(std::optional<qint64>, w);
        QFETCH(std::optional<qint64>, h);
        QFETCH(QSizeF, size);
        QFETCH(bool, covers);
        const MessageItem m = imageMessage(w, h);
        const QSizeF got = imageBubbleSize(m);
        QVERIFY2(qAbs(got.width() - size.width()) < 0.05 && qAbs(got.height() - size.height()) < 0.05,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
        QCOMPARE(imageBubbleCovers(m), covers);
        // Without a caption the bubble is the picture.
        test::BubbleContextStub ctx;
        BubbleSpec spec;
        spec.message = &m;
        const auto l = ImageBubble().layout(spec, 800, ctx);
        QCOMPARE(l->size, got);
    }

    // Where the picture comes from: the own local copy first, a server path
    // on the API host, a bare name with "/" between; another user's "local"
    // path is never read from this machine.
    void pictureSource_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("localPath"); // "<file>": an existing file
        QTest::addColumn<QString>("mediaUrl");  // "-": none
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("location");
        using K = MediaPictureSource::Kind;
        QTest::newRow("own local copy first") << true << "<file>" << "/uploads/a.jpg" << int(K::file) << "<file>";
        QTest::newRow("missing local copy") << true << "/nowhere/x.jpg" << "/uploads/a.jpg" << int(K::network)
                                            << "https://media.example:8443/uploads/a.jpg";
        QTest::newRow("local path that is a server path") << true << "/uploads/b.jpg" << "-" << int(K::none) << "";
        QTest::newRow("no media url") << false << "" << "-" << int(K::none) << "";
        QTest::newRow("empty media url") << false << "" << "" << int(K::none) << "";
        QTest::newRow("own local media url") << true << "" << "/home/me/p.png" << int(K::file) << "/home/me/p.png";
        QTest::newRow("another's local media url") << false << "" << "/etc/passwd" << int(K::network)
                                                   << "https://media.example:8443/etc/passwd";
        QTest::newRow("absolute url") << false << "" << "https://cdn.example/p.jpg" << int(K::network)
                                      << "https://cdn.example/p.jpg";
        QTest::newRow("bare name") << false << "" << "pics/p.jpg" << int(K::network)
                                   << "https://media.example:8443/pics/p.jpg";
    }
    void pictureSource() {
        QFETCH(bool, mine);
        QFETCH(QString, localPath);
        QFETCH(QString, mediaUrl);
        QFETCH(int, kind);
        QFETCH(QString, location);
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("own.png"), QSize(8, 8));
        MessageItem m = imageMessage(100, 100, mine);
        if (!localPath.isEmpty()) m.localPath = localPath == QLatin1String("<file>") ? file : localPath;
        if (mediaUrl != QLatin1String("-")) m.mediaUrl = mediaUrl;
        const MediaPictureSource got = mediaPictureSource(m);
        QCOMPARE(int(got.kind), kind);
        QCOMPARE(got.location, location == QLatin1String("<file>") ? file : location);
        // The viewer opens the same source while the file is there.
        QCOMPARE(imageViewerSource(m), got);
    }

    // A local copy seen once counts as present for the bubble; the viewer
    // checks again and falls back to the server's copy.
    void deletedLocalCopy() {
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("gone.png"), QSize(8, 8));
        MessageItem m = imageMessage(100, 100, true);
        m.localPath = file;
        m.mediaUrl = QStringLiteral("/uploads/g.png");
        QCOMPARE(mediaPictureSource(m).location, file);
        QVERIFY(QFile::remove(file));
        QCOMPARE(mediaPictureSource(m).location, file);
        QCOMPARE(imageViewerSource(m).location, QStringLiteral("https://media.example:8443/uploads/g.png"));
    }

    void decodeWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("px");
        QTest::newRow("ratio 2") << 280.0 << 2.0 << 560;
        QTest::newRow("ratio 5 clamps") << 280.0 << 5.0 << 1080;
        QTest::newRow("small") << 50.0 << 1.0 << 200;
        QTest::newRow("not a number") << std::nan("") << 1.0 << 720;
        QTest::newRow("zero") << 0.0 << 2.0 << 720;
    }
    void decodeWidth() {
        QFETCH(double, width);
        QFETCH(double, dpr);
        QFETCH(int, px);
        QCOMPARE(pictureDecodeWidth(width, dpr), px);
    }

    // A picture is decoded at the width asked, never larger than the file;
    // an unreadable file shows the error view and keeps the bubble's size.
    void decodesAtDisplaySize() {
        QTemporaryDir dir;
        BigPictureRow big(dir.path());
        QImage canvas(1000, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&canvas);
        big.row.paint(p, QPointF(), big.layout, false, big.ctx);
        QVERIFY(big.row.animates(false, big.ctx)); // the shimmer while it loads
        QTRY_VERIFY(big.ctx.repaints > 0);
        const BubblePicture &pic = big.ctx.state<BubblePicture>();
        QCOMPARE(pic.phase(), BubblePicture::Phase::ready);
        QCOMPARE(pic.image().width(), 280);
        QCOMPARE(pic.image().height(), 140);

        QFile broken(QDir(dir.path()).filePath(QStringLiteral("broken.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        MessageItem bad = imageMessage(100, 100, true);
        bad.localPath = broken.fileName();
        test::BubbleContextStub badCtx;
        MessageBubble badRow;
        badRow.message = bad;
        const MessageBubble::Layout bl = badRow.layout(900, 1200, false, badCtx);
        badRow.paint(p, QPointF(), bl, false, badCtx);
        QTRY_COMPARE(badCtx.state<BubblePicture>().phase(), BubblePicture::Phase::failed);
        QCOMPARE(bl.bubble.size(), QSizeF(280, 280));
    }

    // A framed picture is the box at device pixels: the picture's middle
    // inside, nothing outside the rounded corners, the strip under the time
    // darker than the picture above it.
    void framedPicture_data() {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<bool>("cover");
        QTest::newRow("cover, ratio 1") << 1.0 << true;
        QTest::newRow("cover, ratio 2") << 2.0 << true;
        QTest::newRow("contain, ratio 2") << 2.0 << false;
    }
    void framedPicture() {
        QFETCH(double, dpr);
        QFETCH(bool, cover);
        // Red left third, green middle, blue right third.
        QImage source(300, 100, QImage::Format_RGB32);
        source.fill(Qt::green);
        QPainter(&source).fillRect(0, 0, 100, 100, Qt::red);
        QPainter(&source).fillRect(200, 0, 100, 100, Qt::blue);
        PictureFrame frame;
        frame.box = QSizeF(100, 100);
        frame.dpr = dpr;
        frame.cover = cover;
        frame.shade = 20;
        const QImage framed = framePicture(source, frame);
        QCOMPARE(framed.size(), QSize(int(100 * dpr), int(100 * dpr)));
        QCOMPARE(framed.devicePixelRatio(), dpr);
        const auto at = [&](double x, double y) { return framed.pixelColor(int(x * dpr), int(y * dpr)); };
        QCOMPARE(at(0, 0).alpha(), 0); // outside the corner
        QCOMPARE(at(50, 50).rgba(), QColor(Qt::green).rgba());
        if (cover) {
            // Cropped to the middle third: green from edge to edge.
            QCOMPARE(at(2, 50).rgba(), QColor(Qt::green).rgba());
            QCOMPARE(at(98, 50).rgba(), QColor(Qt::green).rgba());
        } else {
            // The whole picture, a third of the box high, centred.
            QCOMPARE(at(2, 50).rgba(), QColor(Qt::red).rgba());
            QCOMPARE(at(98, 50).rgba(), QColor(Qt::blue).rgba());
            QCOMPARE(at(50, 20).alpha(), 0);
        }
        QVERIFY(framePicture(QImage(), frame).isNull());

        QImage plain(100, 100, QImage::Format_RGB32);
        plain.fill(Qt::white);
        const QImage shaded = framePicture(plain, frame);
        const auto shadedAt = [&](double y) { return shaded.pixelColor(int(50 * dpr), int(y * dpr)); };
        QCOMPARE(shadedAt(70).rgba(), QColor(Qt::white).rgba());
        QVERIFY(shadedAt(97).lightness() < 180);
    }

    // On a screen of pixel ratio 2 the picture is made at twice the box's
    // size, so it is copied pixel for pixel and stays sharp.
    void framedAtScreenPixels() {
        QTemporaryDir dir;
        BigPictureRow big(dir.path());
        QImage canvas(2000, 1200, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        big.row.paint(p, QPointF(), big.layout, false, big.ctx);
        QTRY_VERIFY(big.ctx.repaints > 0);
        const BubblePicture &pic = big.ctx.state<BubblePicture>();
        QVERIFY(pic.framed());
        QCOMPARE(pic.image().size(), QSize(560, 280));
        QCOMPARE(pic.image().devicePixelRatio(), 2.0);
    }

    // A caption of blanks is no caption; a caption adds its block under the
    // picture with the box after its last line.
    void caption() {
        MessageItem m = imageMessage(1000, 1000, true);
        m.content = QStringLiteral("  \n ");
        test::BubbleContextStub ctx;
        BubbleSpec spec;
        spec.message = &m;
        spec.tone.isMine = true;
        QCOMPARE(ImageBubble().layout(spec, 800, ctx)->size, QSizeF(280, 280));
        m.content = QStringLiteral(" 好看 ");
        const auto withCaption = ImageBubble().layout(spec, 800, ctx);
        QCOMPARE(withCaption->size.width(), 280.0);
        QCOMPARE(withCaption->size.height(), std::ceil(280 + 7 + 22 + 6.0));
        // Only the picture opens the viewer.
        QCOMPARE(withCaption->spots.size(), 1);
        QCOMPARE(withCaption->spots.first().rect, QRectF(0, 0, 280, 280));
        BubbleTimeRow::Parts own;
        own.showStatus = true;
        QCOMPARE(MediaCaption::reservedWidth(own), 54.0);
        own.edited = true;
        QCOMPARE(MediaCaption::reservedWidth(own), 90.0);
        QCOMPARE(MediaCaption::reservedWidth(BubbleTimeRow::Parts()), 34.0);
    }

    // Releasing a drag: beyond 100 px or faster than 500 px/s closes, up or
    // down alike; else the picture snaps back. The picture shrinks to 0.7
    // over a backdrop at half strength, no further.
    void dragToClose_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("closes");
        QTest::newRow("100 px snaps back") << 100.0 << 500.0 << false;
        QTest::newRow("101 px closes") << 101.0 << 0.0 << true;
        QTest::newRow("up 101 px closes") << -101.0 << 0.0 << true;
        QTest::newRow("flick down") << 20.0 << 501.0 << true;
        QTest::newRow("flick up") << -20.0 << -501.0 << true;
        QTest::newRow("slow short") << -60.0 << -100.0 << false;
    }
    void dragToClose() {
        QFETCH(double, offset);
        QFETCH(double, speed);
        QFETCH(bool, closes);
        FakeScheduler clock;
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        ImagePreviewPage::Spec spec;
        spec.imageUrl = QStringLiteral("/nowhere.png");
        spec.isLocal = true;
        QPointer<ImagePreviewPage> page = ImagePreviewPage::open(&root, spec);
        QVERIFY(page);
        page->onVerticalDragStart();
        QVERIFY(page->isDragging());
        page->onVerticalDragUpdate(offset);
        page->onVerticalDragEnd(speed);
        QVERIFY(!page->isDragging());
        QCOMPARE(page->isClosing(), closes);
        clock.advance(ImagePreviewPage::kFadeMs + 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page.isNull(), closes);
        if (!closes) {
            QCOMPARE(page->dragOffset(), 0.0);
            QCOMPARE(page->pictureScale(), 1.0);
            page->onVerticalDragStart();
            page->onVerticalDragUpdate(450);
            QCOMPARE(page->pictureScale(), 0.7);
            QCOMPARE(page->backgroundOpacity(), 0.5);
        }
    }

    // The viewer of a downloaded file: half size at 250 px and no smaller,
    // back at once when released short, closed beyond 100 px; its download
    // button saves on every tap; an unreadable file is said so.
    void downloadedFileViewer() {
        FakeScheduler clock;
        auto saver = std::make_shared<RecordingPhotoSaver>();
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("d.png"), QSize(400, 100));
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        QPointer<ImagePreviewPage> page = ImagePreviewPage::openFile(&root, file, QString());
        QCOMPARE(page->spec().title, QStringLiteral("image"));
        page->onVerticalDragStart();
        QVERIFY(!page->isDragging()); // the top bar stays
        page->onVerticalDragUpdate(250);
        QCOMPARE(page->pictureScale(), 0.5);
        page->onVerticalDragUpdate(200);
        QCOMPARE(page->pictureScale(), 0.5);
        QCOMPARE(page->backgroundOpacity(), 1.0);
        page->onVerticalDragUpdate(-350);
        page->onVerticalDragEnd(0); // 100 px
        QVERIFY(!page->isClosing());
        QCOMPARE(page->dragOffset(), 0.0);
        QCOMPARE(page->pictureScale(), 1.0);

        QTest::mouseClick(page, Qt::LeftButton, {}, page->moreButtonRect().center().toPoint());
        QTest::mouseClick(page, Qt::LeftButton, {}, page->moreButtonRect().center().toPoint());
        QCOMPARE(saver->saved, (QStringList{file, file}));
        page->onVerticalDragUpdate(101);
        page->onVerticalDragEnd(0);
        QVERIFY(page->isClosing());

        QPointer<ImagePreviewPage> broken = ImagePreviewPage::openFile(&root, dir.filePath("none.png"), "x.png");
        QTRY_VERIFY(broken->pictureFailed());
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::PhotoSave));
    }

    // A mouse drag on the picture runs the same gesture, a quick one closes.
    void mouseFlickCloses() {
        FakeScheduler clock;
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("v.png"), QSize(400, 100)); // 800 × 200 on screen
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        ImagePreviewPage::Spec spec;
        spec.imageUrl = file;
        spec.isLocal = true;
        QPointer<ImagePreviewPage> page = ImagePreviewPage::open(&root, spec);
        QTRY_VERIFY(!page->picture().isNull());
        const QPoint c = page->pictureRect().center().toPoint();
        QTest::mousePress(page, Qt::LeftButton, {}, c);
        clock.advance(10);
        QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(0, 30)), page->mapToGlobal(QPointF(c + QPoint(0, 30))),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page, &move);
        QVERIFY(page->isDragging());
        clock.advance(30);
        QTest::mouseRelease(page, Qt::LeftButton, {}, c + QPoint(0, 60)); // 60 px in 40 ms
        QVERIFY(page->isClosing());
        // A tap beside the picture closes another one.
        QPointer<ImagePreviewPage> second = ImagePreviewPage::open(&root, spec);
        QTRY_VERIFY(!second->picture().isNull());
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 590));
        QVERIFY(second->isClosing());
    }

    // The viewer's glass blurs what lies behind it with a Gaussian of sigma
    // 18: across a white-to-black edge the brightness falls as the normal
    // distribution's tail, 50 % at the edge, 16 % one sigma into the black,
    // 2 % at two sigmas.
    void glassBlurSigma_data() {
        QTest::addColumn<int>("distance"); // px into the black side
        QTest::addColumn<double>("share"); // of white left there
        QTest::newRow("edge") << 0 << 0.5;
        QTest::newRow("one sigma") << 18 << 0.159;
        QTest::newRow("two sigmas") << 36 << 0.023;
        QTest::newRow("one sigma back") << -18 << 0.841;
    }
    void glassBlurSigma() {
        QFETCH(int, distance);
        QFETCH(double, share);
        QImage edge(400, 40, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::black);
        QPainter(&edge).fillRect(0, 0, 200, 40, Qt::white);
        const QImage blurred = GlassPieces::blurBehind(edge);
        QCOMPARE(blurred.size(), edge.size());
        // Pixel 199 is the last white one: the edge lies between 199 and 200.
        const double x = 199.5 + distance;
        const double value = (qRed(blurred.pixel(int(std::floor(x)), 20)) + qRed(blurred.pixel(int(std::ceil(x)), 20))) / 2.0;
        QVERIFY2(std::abs(value / 255.0 - share) < 0.05, qPrintable(QString::number(value / 255.0)));
    }

    // A network picture shows a 720 px wide copy at once; the full picture
    // then fades in over it within 120 ms. A local file shows at once.
    void viewerShowsASmallCopyFirst_data() {
        QTest::addColumn<bool>("network");
        QTest::newRow("network") << true;
        QTest::newRow("local") << false;
    }
    void viewerShowsASmallCopyFirst() {
        QFETCH(bool, network);
        FakeScheduler clock;
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("wide.png"), QSize(2000, 1000));
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        test::LoopbackHttpFixture http;
        http.route("/wide.png", {200, source.readAll()});
        QWidget root;
        root.resize(1400, 900);
        new ui::OverlayHost(&root);
        root.show();
        ImagePreviewPage::Spec spec;
        spec.imageUrl = network ? http.url(QStringLiteral("/wide.png")) : file;
        spec.isLocal = !network;
        spec.title = QStringLiteral("Ann");
        spec.subtitle = QStringLiteral("07:30");
        QPointer<ImagePreviewPage> page = ImagePreviewPage::open(&root, spec);
        QVERIFY(page);
        QTRY_VERIFY(!page->picture().isNull());
        QCOMPARE(page->picture().width(), 1400);
        if (!network) {
            QVERIFY(page->preview().isNull());
            QCOMPARE(page->pictureOpacity(), 1.0);
            return;
        }
        QCOMPARE(page->preview().width(), ImagePreviewPage::kPreviewWidth);
        QCOMPARE(page->pictureOpacity(), 0.0);
        clock.advance(ImagePreviewPage::kPictureFadeMs / 2);
        QVERIFY(page->pictureOpacity() > 0 && page->pictureOpacity() < 1);
        clock.advance(ImagePreviewPage::kPictureFadeMs);
        QCOMPARE(page->pictureOpacity(), 1.0);
        clock.advance(ImagePreviewPage::kFadeMs);
        QVERIFY(!test::saveGrab(&root, QStringLiteral("image_viewer_glass")).isEmpty());
    }

    // Zoomed in, the picture is decoded again at the width it is shown at
    // (never wider than the file); zoomed out it stays as it was.
    void zoomDecodesAtTheShownScale_data() {
        QTest::addColumn<int>("wheelSteps");
        QTest::addColumn<int>("fileWidth");
        QTest::addColumn<int>("decodedWidth");
        QTest::newRow("4x on a large file") << 8 << 3600 << 3200;
        QTest::newRow("4x on a file just wider than the window") << 8 << 1000 << 1000;
        QTest::newRow("zoomed out") << -3 << 3600 << 800;
    }
    void zoomDecodesAtTheShownScale() {
        QFETCH(int, wheelSteps);
        QFETCH(int, fileWidth);
        QFETCH(int, decodedWidth);
        FakeScheduler clock;
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("big.png"), QSize(fileWidth, fileWidth / 2));
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        QPointer<ImagePreviewPage> page = ImagePreviewPage::openFile(&root, file, QString());
        QTRY_VERIFY(!page->picture().isNull());
        QCOMPARE(page->picture().width(), 800);
        const QPointF centre = page->rect().center();
        for (int i = 0; i < std::abs(wheelSteps); ++i) {
            QWheelEvent wheel(centre, page->mapToGlobal(centre), QPoint(), QPoint(0, wheelSteps > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(page, &wheel);
        }
        QTRY_COMPARE(page->picture().width(), decodedWidth);
        QTest::qWait(100);
        QCOMPARE(page->picture().width(), decodedWidth);
    }

    // Esc closes the viewer whichever widget of the window holds the focus.
    void escapeClosesTheViewer() {
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("esc.png"), QSize(400, 200));
        QWidget root;
        root.resize(800, 600);
        auto *field = new QLineEdit(&root);
        new ui::OverlayHost(&root);
        root.show();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        QPointer<ImagePreviewPage> page = ImagePreviewPage::openFile(&root, file, QString());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A);
        QVERIFY(!page->isClosing());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(page->isClosing());
    }

    // The "more" sheet's one entry saves the picture.
    void moreSheetEntrySaves() {
        auto saver = std::make_shared<RecordingPhotoSaver>();
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("more.png"), QSize(40, 30));
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        QPointer<ImagePreviewPage> page = ImagePreviewPage::openFile(&root, file, QString());
        page->showMoreMenu();
        QWidget *entry = nullptr;
        QTRY_VERIFY((entry = root.findChild<QWidget *>(QStringLiteral("saveToGalleryEntry"))) && entry->isVisible());
        // The sheet has come up.
        QTRY_VERIFY(root.rect().contains(QRect(entry->mapTo(&root, QPoint()), entry->size())));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QTRY_COMPARE(saver->saved, QStringList{file});
    }

    // Saving: the picture goes to the pictures folder once; a second save
    // after a success does nothing; a failure can be tried again; a viewer
    // closed while saving shows nothing.
    void save() {
        FakeScheduler clock;
        auto saver = std::make_shared<RecordingPhotoSaver>();
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        const QString file = writePicture(dir.path(), QStringLiteral("s.png"), QSize(40, 30));
        QWidget root;
        root.resize(800, 600);
        auto *host = new ui::OverlayHost(&root);
        ToastCounter toasts(host->widget());
        root.show();
        ImagePreviewPage::Spec spec;
        spec.imageUrl = file;
        spec.isLocal = true;
        QPointer<ImagePreviewPage> page = ImagePreviewPage::open(&root, spec);

        saver->answer = false;
        page->saveImage();
        QCOMPARE(saver->saved, QStringList{file});
        QVERIFY(!page->saved());
        QVERIFY(!page->isSaving());
        QCOMPARE(toasts.count, 1); // "保存失败，请重试"

        saver->answer = true;
        page->saveImage();
        QVERIFY(page->saved());
        QCOMPARE(toasts.count, 2); // "已保存到相册"
        page->saveImage();
        QCOMPARE(saver->saved.size(), 2);
        QCOMPARE(toasts.count, 2);

        QPointer<ImagePreviewPage> other = ImagePreviewPage::open(&root, spec);
        saver->hold = true;
        other->saveImage();
        QVERIFY(other->isSaving());
        other->saveImage(); // while one runs
        QCOMPARE(saver->saved.size(), 3);
        other->close();
        saver->released.complete(true);
        QCoreApplication::processEvents();
        QCOMPARE(toasts.count, 2);
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::PhotoSave));
    }

    // A network picture is downloaded again to be saved, into a temporary
    // file that is gone once the save is over, whether it succeeded or not.
    void savedNetworkPictureLeavesNoCopy_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("saved") << true;
        QTest::newRow("refused") << false;
    }
    void savedNetworkPictureLeavesNoCopy() {
        QFETCH(bool, answer);
        FakeScheduler clock;
        auto saver = std::make_shared<RecordingPhotoSaver>();
        saver->answer = answer;
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        QFile source(writePicture(dir.path(), QStringLiteral("n.png"), QSize(40, 30)));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        test::LoopbackHttpFixture http;
        // A path of each row's own: the viewer's picture cache lives as long as the program.
        const QByteArray path = answer ? "/saved.png" : "/refused.png";
        http.route(path, {200, bytes});
        QWidget root;
        root.resize(800, 600);
        new ui::OverlayHost(&root);
        root.show();
        ImagePreviewPage::Spec spec;
        spec.imageUrl = http.url(QString::fromLatin1(path));
        QPointer<ImagePreviewPage> page = ImagePreviewPage::open(&root, spec);
        QTRY_VERIFY(!page->picture().isNull());
        QCoro::waitFor(page->saveImage());
        QCOMPARE(page->saved(), answer);
        QCOMPARE(saver->contents, QList<QByteArray>{bytes});
        QVERIFY(!QFile::exists(saver->saved.first()));
        QCOMPARE(http.count(path), 2); // shown, then saved
        platform::registry().registerPlugin(std::make_shared<platform::UnavailablePlugin>(platform::PluginKind::PhotoSave));
    }
};

LIRUNE_TEST_MAIN(ImageBubblesTest)
#include "image_bubbles_test.moc"
