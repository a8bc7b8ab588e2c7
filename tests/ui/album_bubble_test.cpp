#include "bubble_context_stub.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_config.h"
#include "core/ui/overlay_host.h"
#include "fake_media_playback.h"
#include "fake_scheduler.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/album_bubble/album_bubble.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_grid.h"
#include "features/chat/widgets/album_bubble/album_local_overrides.h"
#include "features/chat/widgets/album_bubble/album_media_paths.h"
#include "features/chat/widgets/album_bubble/album_preview_page.h"
#include "features/chat/widgets/message_bubble/image_bubble.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>

using namespace lirune;

namespace {

AlbumMediaItem albumPicture(const QString &url, std::optional<qint64> w = {}, std::optional<qint64> h = {}) {
    AlbumMediaItem item;
    item.url = url;
    item.w = w;
    item.h = h;
    return item;
}

AlbumMediaItem albumVideo(const QString &url, const QString &thumb) {
    AlbumMediaItem item;
    item.url = url;
    item.thumb = thumb;
    item.video = true;
    item.dur = 3;
    return item;
}

MessageItem albumMessage(const AlbumContent &album, bool mine) {
    MessageItem m;
    m.id = QStringLiteral("m-album");
    m.chatId = QStringLiteral("c-1");
    m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-4");
    m.senderName = QStringLiteral("Ann");
    m.type = MessageItemType::album;
    m.content = album.encode();
    m.isMine = mine;
    m.seq = 5;
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 2, 3), QTime(9, 41)));
    return m;
}

QList<AlbumMediaItem> albumOf(int count) {
    QList<AlbumMediaItem> items;
    for (int i = 0; i < count; ++i) items << albumPicture(QStringLiteral("/uploads/p%1.jpg").arg(i), 800, 600);
    return items;
}

QString writeAlbumPicture(const QString &dir, const QString &name) {
    QImage img(QSize(60, 40), QImage::Format_RGB32);
    img.fill(QColor(200, 60, 60));
    const QString path = QDir(dir).filePath(name);
    img.save(path, "PNG");
    return path;
}

QList<int> rowsOf(const QList<QRectF> &cells) {
    QList<int> rows;
    double y = -1;
    for (const QRectF &c : cells) {
        if (c.top() != y) {
            rows << 0;
            y = c.top();
        }
        ++rows.last();
    }
    return rows;
}

bool sameSize(const QSizeF &a, const QSizeF &b) {
    return qAbs(a.width() - b.width()) < 0.01 && qAbs(a.height() - b.height()) < 0.01;
}

} // namespace

class AlbumBubbleTest : public QObject {
    Q_OBJECT
    std::shared_ptr<test::FakeMediaPlayback> _playback;
    std::unique_ptr<QWidget> _root;

    template <class T>
    T *opened(const char *name) const {
        return static_cast<T *>(_root->findChild<QWidget *>(QString::fromLatin1(name)));
    }

private Q_SLOTS:
    void initTestCase() { ApiConfig::configure(QStringLiteral("media.example:8443"), QString()); }
    void init() {
        _playback = std::make_shared<test::FakeMediaPlayback>();
        platform::registry().registerPlugin(_playback);
        _root = std::make_unique<QWidget>();
        _root->resize(900, 700);
        new ui::OverlayHost(_root.get());
        _root->show();
        kAlbumLocalOverrides.clear();
    }
    void cleanup() { _root.reset(); }

    // Rows by count, cell sizes, and the single cell shaped by the picture.
    void grid_data() {
        QTest::addColumn<QList<AlbumMediaItem>>("items");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<QSizeF>>("sizes"); // first cells, in order
        QTest::addColumn<QSizeF>("total");
        const double third = (264.0 - 2) / 3;
        QTest::newRow("one tall 1000x2000") << QList<AlbumMediaItem>{albumPicture("/uploads/a", 1000, 2000)}
                                            << QList<int>{1} << QList<QSizeF>{{264, 360}} << QSizeF(264, 360);
        QTest::newRow("one wide 3000x1000") << QList<AlbumMediaItem>{albumPicture("/uploads/a", 3000, 1000)}
                                            << QList<int>{1} << QList<QSizeF>{{264, 165}} << QSizeF(264, 165);
        QTest::newRow("one 4x3") << QList<AlbumMediaItem>{albumPicture("/uploads/a", 400, 300)} << QList<int>{1}
                                 << QList<QSizeF>{{264, 198}} << QSizeF(264, 198);
        QTest::newRow("one without height") << QList<AlbumMediaItem>{albumPicture("/uploads/a", 400)}
                                            << QList<int>{1} << QList<QSizeF>{{264, 198}} << QSizeF(264, 198);
        QTest::newRow("one with zero width") << QList<AlbumMediaItem>{albumPicture("/uploads/a", 0, 300)}
                                             << QList<int>{1} << QList<QSizeF>{{264, 198}} << QSizeF(264, 198);
        QTest::newRow("two") << albumOf(2) << QList<int>{2}
                             << QList<QSizeF>{{131.5, 168.32}, {131.5, 168.32}} << QSizeF(264, 168.32);
        QTest::newRow("three") << albumOf(3) << QList<int>{1, 2}
                               << QList<QSizeF>{{264, 131.5}, {131.5, 131.5}, {131.5, 131.5}}
                               << QSizeF(264, 131.5 + 1 + 131.5);
        QTest::newRow("four") << albumOf(4) << QList<int>{2, 2} << QList<QSizeF>{{131.5, 131.5}}
                              << QSizeF(264, 131.5 * 2 + 1);
        QTest::newRow("five") << albumOf(5) << QList<int>{2, 3}
                              << QList<QSizeF>{{131.5, 131.5}, {131.5, 131.5}, {third, third}}
                              << QSizeF(264, 131.5 + 1 + third);
        QTest::newRow("seven") << albumOf(7) << QList<int>{1, 3, 3} << QList<QSizeF>{{264, 131.5}, {third, third}}
                               << QSizeF(264, 131.5 + 2 + third * 2);
        QTest::newRow("eight") << albumOf(8) << QList<int>{2, 3, 3} << QList<QSizeF>{{131.5, 131.5}}
                               << QSizeF(264, 131.5 + 2 + third * 2);
        QTest::newRow("eleven shows nine") << albumOf(11) << QList<int>{3, 3, 3} << QList<QSizeF>{{third, third}}
                                           << QSizeF(264, third * 3 + 2);
        QTest::newRow("none") << QList<AlbumMediaItem>{} << QList<int>{} << QList<QSizeF>{} << QSizeF();
    }
    void grid() {
        QFETCH(QList<AlbumMediaItem>, items);
        QFETCH(QList<int>, rows);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QSizeF, total);
        const QList<QRectF> cells = AlbumGrid::cells(items);
        QCOMPARE(rowsOf(cells), rows);
        for (int i = 0; i < sizes.size(); ++i)
            QVERIFY2(sameSize(cells[i].size(), sizes[i]), qPrintable(QStringLiteral("cell %1").arg(i)));
        QVERIFY(sameSize(AlbumGrid::size(cells), total));
        // Cells are 1 px apart and never overlap or leave the 264 px width.
        for (int i = 0; i < cells.size(); ++i) {
            QVERIFY(cells[i].right() <= 264.001);
            for (int j = i + 1; j < cells.size(); ++j) QVERIFY(!cells[i].intersects(cells[j]));
        }
    }

    // Where a cell's picture comes from: the upload map, the own local
    // file, or the network; another user's local path goes to the API host.
    void cellSource_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("override"); // "<file>": the url (or thumb) maps to a written file
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("location");
        using K = MediaPictureSource::Kind;
        const QString api = QStringLiteral("https://media.example:8443");
        QTest::newRow("server path") << "/uploads/a.jpg" << "" << false << "" << int(K::network)
                                     << api + "/uploads/a.jpg";
        QTest::newRow("absolute url") << "https://cdn.example/a.jpg" << "" << false << "" << int(K::network)
                                      << "https://cdn.example/a.jpg";
        QTest::newRow("thumb before url") << "/uploads/v.mp4" << "/uploads/v.jpg" << false << "" << int(K::network)
                                          << api + "/uploads/v.jpg";
        QTest::newRow("empty thumb falls to url") << "/uploads/a.jpg" << "" << false << "" << int(K::network)
                                                  << api + "/uploads/a.jpg";
        QTest::newRow("own sent file by the upload map") << "/uploads/a.jpg" << "" << true << "<file>"
                                                         << int(K::file) << "<file>";
        QTest::newRow("own local path") << "<file>" << "" << true << "" << int(K::file) << "<file>";
        QTest::newRow("another's local path") << "/etc/passwd" << "" << false << "" << int(K::network)
                                              << api + "/etc/passwd";
        QTest::newRow("no address") << "" << "" << false << "" << int(K::none) << "";
    }
    void cellSource() {
        QFETCH(QString, url);
        QFETCH(QString, thumb);
        QFETCH(bool, mine);
        QFETCH(QString, override);
        QFETCH(int, kind);
        QFETCH(QString, location);
        QTemporaryDir dir;
        const QString file = writeAlbumPicture(dir.path(), QStringLiteral("p.png"));
        if (url == QLatin1String("<file>")) url = file;
        if (location == QLatin1String("<file>")) location = file;
        if (override == QLatin1String("<file>")) kAlbumLocalOverrides.insert(url, file);
        AlbumMediaItem item = albumPicture(url);
        if (!thumb.isEmpty()) item.thumb = thumb;
        const MediaPictureSource s = AlbumMediaPaths::cellSource(item, mine);
        QCOMPARE(int(s.kind), kind);
        QCOMPARE(s.location, location);
    }

    // Unreadable albums and albums without items are drawn as image bubbles.
    void unreadableIsAnImageBubble_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("float width") << R"({"items":[{"url":"/uploads/a","w":640.0,"video":false}]})";
        QTest::newRow("no items") << R"({"caption":"hi"})";
        QTest::newRow("not json") << "hello";
    }
    void unreadableIsAnImageBubble() {
        QFETCH(QString, content);
        MessageItem m = albumMessage({}, false);
        m.content = content;
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        const auto album = BubbleKinds::forType(MessageItemType::album).layout(spec, 400, ctx);
        const auto image = ImageBubble().layout(spec, 400, ctx);
        QCOMPARE(album->size, image->size);
        QCOMPARE(album->spots.size(), 1);
    }

    // The time shows before the server numbered the album; a caption puts
    // the grid in a bubble with the caption below.
    void timeAndCaption() {
        AlbumContent album;
        album.items = albumOf(2);
        MessageItem m = albumMessage(album, true);
        m.seq = 0;
        m.status = MessageStatus::sending;
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        const BubbleKind &kind = BubbleKinds::forType(MessageItemType::album);
        const auto bare = kind.layout(spec, 400, ctx);
        QCOMPARE(bare->size, QSizeF(264, 169));
        QCOMPARE(bare->spots.size(), 2);
        QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            kind.paint(p, QPointF(0, 0), *bare, spec, ctx);
        }
        // The time pill is painted in the bottom right corner of the grid.
        const QColor pill = canvas.pixelColor(264 - 10, 168 - 10);
        QVERIFY2(pill.red() < 140, qPrintable(pill.name()));
        QVERIFY(kind.animates(spec, ctx)); // the sending spinner

        album.caption = QStringLiteral("  周末  ");
        m.content = album.encode();
        const auto captioned = kind.layout(spec, 400, ctx);
        QCOMPARE(captioned->size.width(), 264.0);
        QVERIFY(captioned->size.height() > 168.32 + 20);
        album.caption = QStringLiteral("   ");
        m.content = album.encode();
        QCOMPARE(kind.layout(spec, 400, ctx)->size, QSizeF(264, 169));
    }

    // A picture opens the viewer over the shown nine at the tapped one; the
    // viewer turns pages and counts them.
    void pictureOpensTheViewer() {
        FakeScheduler clock;
        AlbumContent album;
        album.items = albumOf(11);
        const MessageItem m = albumMessage(album, false);
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        BubbleKinds::forType(MessageItemType::album).activate(2, spec, ctx);
        QPointer<AlbumPreviewPage> page = opened<AlbumPreviewPage>("albumPreviewPage");
        QVERIFY(page);
        QCOMPARE(page->count(), 9);
        QCOMPARE(page->current(), 2);
        QCOMPARE(page->counterText(), QStringLiteral("3/9"));
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->counterText(), QStringLiteral("4/9"));
        page->showPage(20);
        QCOMPARE(page->current(), 8);
        // A swipe to the right of more than a quarter of the width goes back.
        const QPoint mid = page->rect().center();
        QTest::mousePress(page, Qt::LeftButton, {}, mid);
        QTest::mouseMove(page, mid + QPoint(60, 0));
        clock.advance(500);
        QTest::mouseMove(page, mid + QPoint(int(page->width() * 0.3), 0));
        clock.advance(500);
        QTest::mouseRelease(page, Qt::LeftButton, {}, mid + QPoint(int(page->width() * 0.3), 0));
        QCOMPARE(page->current(), 7);
        // A short slow drag stays.
        QTest::mousePress(page, Qt::LeftButton, {}, mid);
        QTest::mouseMove(page, mid + QPoint(-30, 0));
        clock.advance(500);
        QTest::mouseRelease(page, Qt::LeftButton, {}, mid + QPoint(-30, 0));
        QCOMPARE(page->current(), 7);
        page->setZoom(9);
        QCOMPARE(page->zoom(), AlbumPreviewPage::kMaxZoom);
        page->setZoom(0.2);
        QCOMPARE(page->zoom(), AlbumPreviewPage::kMinZoom);
        QTest::mouseClick(page, Qt::LeftButton, {}, page->closeButtonRect().center().toPoint());
        QVERIFY(page->isClosing());
        clock.advance(AlbumPreviewPage::kFadeMs + 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page.isNull());
    }

    // A single picture has no counter.
    void singlePictureHasNoCounter() {
        QPointer<AlbumPreviewPage> page =
            AlbumPreviewPage::open(_root.get(), albumOf(1), 0, false, AlbumPreviewPage::PlayVideo());
        QVERIFY(page);
        QVERIFY(page->counterText().isEmpty());
    }

    // A video cell plays the video: the sender's local file while it exists
    // (through the upload map once the server's url replaced it), the
    // network otherwise; another's local path is never played from disk.
    void videoCellPlays_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("videoUrl");
        QTest::addColumn<bool>("playsLocal");
        const QString api = QStringLiteral("https://media.example:8443");
        QTest::newRow("sent, mapped") << true << "/uploads/v.mp4" << true << false << api + "/uploads/v.mp4" << true;
        QTest::newRow("sent, mapped file deleted") << true << "/uploads/v.mp4" << true << true
                                                   << api + "/uploads/v.mp4" << false;
        QTest::newRow("still sending") << true << "<file>" << false << false << api + "<file>" << true;
        QTest::newRow("another's") << false << "/uploads/v.mp4" << false << false << api + "/uploads/v.mp4" << false;
        QTest::newRow("another's local path") << false << "<file>" << false << false << api + "<file>" << false;
        QTest::newRow("absolute url") << false << "https://cdn.example/v.mp4" << false << false
                                      << "https://cdn.example/v.mp4" << false;
    }
    void videoCellPlays() {
        QFETCH(bool, mine);
        QFETCH(QString, url);
        QFETCH(bool, mapped);
        QFETCH(bool, deleted);
        QFETCH(QString, videoUrl);
        QFETCH(bool, playsLocal);
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("v.mp4"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not really a video");
        }
        url.replace(QLatin1String("<file>"), file);
        videoUrl.replace(QLatin1String("<file>"), file);
        if (mapped) kAlbumLocalOverrides.insert(url, file);
        if (deleted) QFile::remove(file);
        AlbumContent album;
        album.items = {albumPicture(QStringLiteral("/uploads/a.jpg")), albumVideo(url, QStringLiteral("/uploads/t.jpg"))};
        const MessageItem m = albumMessage(album, mine);
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        BubbleKinds::forType(MessageItemType::album).activate(1, spec, ctx);
        auto *player = opened<VideoPlayerPage>("videoPlayerPage");
        QVERIFY(player);
        QCOMPARE(player->spec().videoUrl, videoUrl);
        QCOMPARE(player->spec().localPath, playsLocal ? file : QString());
        QCOMPARE(player->spec().thumbnailUrl, QStringLiteral("https://media.example:8443/uploads/t.jpg"));
        QCOMPARE(player->spec().title, QStringLiteral("Ann"));
        QVERIFY(!opened<AlbumPreviewPage>("albumPreviewPage"));
    }

    // The viewer's video page plays its item when tapped; an item without an
    // address plays nothing.
    void viewerVideoPagePlays() {
        QList<AlbumMediaItem> played;
        QList<AlbumMediaItem> items = {albumVideo(QStringLiteral("/uploads/v.mp4"), QString()), albumOf(1).first()};
        QPointer<AlbumPreviewPage> page =
            AlbumPreviewPage::open(_root.get(), items, 0, false,
                                   [&played](QWidget *, const AlbumMediaItem &item) { played << item; });
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first().url, QStringLiteral("/uploads/v.mp4"));
        page->showPage(1);
        QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
        QCOMPARE(played.size(), 1);
        QVERIFY(!AlbumMediaPaths::player(albumVideo(QString(), QString()), true));
    }
};

LIRUNE_TEST_MAIN(AlbumBubbleTest)
#include "album_bubble_test.moc"
