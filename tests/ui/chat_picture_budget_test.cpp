#include "bubble_context_stub.h"
#include "core/services/chat_picture_budget.h"
#include "core/services/memory_image_cache.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <memory>

using namespace lirune;

namespace picture_budget_test {

constexpr qint64 kMiB = 1024 * 1024;

// A received picture message whose picture is a `size` file in `dir`.
MessageItem pictureMessage(const QString &dir, int seq, QSize size) {
    MessageItem m;
    m.id = QStringLiteral("m-%1").arg(seq);
    m.chatId = QStringLiteral("c-1");
    m.senderId = QStringLiteral("u-4");
    m.senderName = QStringLiteral("Ann");
    m.type = MessageItemType::image;
    m.width = size.width();
    m.height = size.height();
    m.seq = seq;
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(7, 30 + seq)));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 20 * seq));
    const QString file = QDir(dir).filePath(QStringLiteral("picture-%1.png").arg(seq));
    picture.save(file, "PNG");
    m.localPath = file;
    return m;
}

// One row of the list with the state it keeps while it shows.
struct PictureRow {
    PictureRow(const MessageItem &m) {
        row.message = m;
        layout = row.layout(900, 1200, false, ctx);
    }
    test::BubbleContextStub ctx;
    MessageBubble row;
    MessageBubble::Layout layout;
};

} // namespace picture_budget_test

using namespace picture_budget_test;

class ChatPictureBudgetTest : public QObject {
    Q_OBJECT
private slots:
    void init() { MemoryImageCache::chatPictures().clear(); }
    void cleanup() { MemoryImageCache::chatPictures().clear(); }

    // Two windows' worth of pictures (w × h × dpr² × 4 bytes each), at
    // least one window and the two 400 × 400 pictures its edges can cut, at
    // most 8 MiB.
    void budgetFollowsTheWindow_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("no window") << QSizeF() << 1.0 << 8 * kMiB;
        QTest::newRow("short window: one screen and the cut pictures") << QSizeF(300, 200) << 1.0 << qint64(1520000);
        QTest::newRow("800 x 600: two screens") << QSizeF(800, 600) << 1.0 << qint64(3840000);
        QTest::newRow("1000 x 800: two screens") << QSizeF(1000, 800) << 1.0 << qint64(6400000);
        QTest::newRow("1920 x 1080: the most") << QSizeF(1920, 1080) << 1.0 << 8 * kMiB;
        QTest::newRow("400 x 300 at 2: one screen and the cut pictures") << QSizeF(400, 300) << 2.0 << qint64(7040000);
        QTest::newRow("1000 x 800 at 2: the most") << QSizeF(1000, 800) << 2.0 << 8 * kMiB;
        QTest::newRow("600 x 400 at 1.5: one screen and the cut pictures") << QSizeF(600, 400) << 1.5
                                                                           << qint64(5040000);
        QTest::newRow("ratio not a number") << QSizeF(800, 600) << qQNaN() << 8 * kMiB;
    }
    void budgetFollowsTheWindow() {
        QFETCH(QSizeF, window);
        QFETCH(double, dpr);
        QFETCH(qint64, bytes);
        QCOMPARE(ChatPictureBudget::forWindow(window, dpr), bytes);
    }

    // A short window shows the bottom of one tall picture and the top of the
    // next: both stay decoded while they show, so a row that comes back (or
    // a second view of it) finds its picture at once instead of decoding it
    // again; and a window made larger keeps more.
    void everyPictureOnScreenStaysCached() {
        QTemporaryDir dir;
        QWidget window;
        window.resize(300, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // 300 × 600 pictures: boxes of 200 × 400, 320,000 bytes each, more
        // together than two screens of this window (360,000 bytes).
        std::vector<std::unique_ptr<PictureRow>> rows;
        for (int seq = 1; seq <= 2; ++seq)
            rows.push_back(std::make_unique<PictureRow>(pictureMessage(dir.path(), seq, QSize(300, 600))));
        QCOMPARE(rows[0]->layout.bubble.size(), QSizeF(200, 400));
        QImage screen(window.size(), QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        const auto paintScreen = [&](std::vector<std::unique_ptr<PictureRow>> &shown) {
            QPainter p(&screen);
            const double firstTop = -shown[0]->layout.size.height() + 100; // its last 100 px show
            shown[0]->row.paint(p, QPointF(0, firstTop), shown[0]->layout, false, shown[0]->ctx);
            shown[1]->row.paint(p, QPointF(0, 100), shown[1]->layout, false, shown[1]->ctx);
        };
        paintScreen(rows);
        for (auto &r : rows) QTRY_COMPARE(r->ctx.state<BubblePicture>().phase(), BubblePicture::Phase::ready);
        QCOMPARE(MemoryImageCache::chatPictures().count(), 2);

        // The same rows again with new states: both pictures at once.
        std::vector<std::unique_ptr<PictureRow>> again;
        for (const auto &r : rows) again.push_back(std::make_unique<PictureRow>(r->row.message));
        paintScreen(again);
        for (const auto &r : again) {
            QCOMPARE(r->ctx.state<BubblePicture>().phase(), BubblePicture::Phase::ready);
            QVERIFY(r->ctx.state<BubblePicture>().framed());
        }

        // A larger window keeps the pictures of its screens too: three of a
        // million bytes in two screens of 800 × 600 (3,840,000 bytes).
        window.resize(800, 600);
        QTRY_COMPARE(window.windowHandle()->size(), QSize(800, 600));
        MemoryImageCache::chatPictures().clear();
        QImage big(QSize(500, 500), QImage::Format_RGB32);
        big.fill(Qt::gray);
        for (int i = 0; i < 9; ++i) MemoryImageCache::chatPictures().insert(QStringLiteral("big-%1").arg(i), big);
        QVERIFY(MemoryImageCache::chatPictures().count() >= 3);
    }
};

LIRUNE_TEST_MAIN(ChatPictureBudgetTest)
#include "chat_picture_budget_test.moc"
