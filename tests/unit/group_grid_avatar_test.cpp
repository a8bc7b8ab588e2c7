/*
 * Checks the picture put together for a group from its members' avatars, and the temporary files
 * such pictures are written to. The tests go from the inside out: first the tile geometry alone,
 * then the rendered 480 × 480 canvas read pixel by pixel, then the coroutine that writes it as a
 * PNG. The pixel tests take their sampling points from tileRects, so they hold only as long as the
 * geometry test does. The last test covers AppTemporaryFile, which ties the life of a file on disk
 * to its holder.
 */
#include "core/utils/app_temp_dir.h"
#include "core/utils/app_temporary_file.h"
#include "features/chat/utils/group_grid_avatar.h"
#include "shared/widgets/avatar_palette.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// Members have no picture and no chosen background, only a distinct name and id, so each falls
// back to its placeholder unless a test supplies an image.
QList<GroupAvatarMember> gridMembers(int n) {
    QList<GroupAvatarMember> out;
    for (int i = 0; i < n; ++i)
        out << GroupAvatarMember{std::nullopt, QStringLiteral("m%1").arg(i), std::nullopt, QStringLiteral("id-%1").arg(i)};
    return out;
}

QImage solid(QColor c, int w = 40, int h = 40) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Compares each colour channel on its own and ignores alpha. The tolerance allows for small shifts
// from scaling and blending.
bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class GroupGridAvatarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    void tileCorners_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("side");
        QTest::addColumn<QList<QPointF>>("corners");
        // Left edges with three columns: a margin and gaps of 6 and tiles of 152, so 6, 6 + 152 +
        // 6 = 164 and 164 + 158 = 322, and the last tile ends at 474, 6 short of 480.
        const QList<double> x3{6, 164, 322};
        auto rowOf = [&](double y) { return QList<QPointF>{{x3[0], y}, {x3[1], y}, {x3[2], y}}; };
        QTest::newRow("1") << 1 << 468.0 << QList<QPointF>{{6, 6}};
        // Two columns give (480 - 3 × 6) / 2 = 231. The single row is centred vertically: (480 -
        // 231) / 2 = 124.5.
        QTest::newRow("2") << 2 << 231.0 << QList<QPointF>{{6, 124.5}, {243, 124.5}};
        QTest::newRow("3") << 3 << 231.0 << QList<QPointF>{{124.5, 6}, {6, 243}, {243, 243}};
        QTest::newRow("4") << 4 << 231.0 << QList<QPointF>{{6, 6}, {243, 6}, {6, 243}, {243, 243}};
        // The short row comes first and is centred: two tiles and a gap are 310 wide, and (480 -
        // 310) / 2 = 85. Two rows have the same height, so the block also starts at y = 85.
        QTest::newRow("5") << 5 << 152.0 << QList<QPointF>{{85, 85}, {243, 85}, {6, 243}, {164, 243}, {322, 243}};
        QTest::newRow("6") << 6 << 152.0 << rowOf(85) + rowOf(243);
        QTest::newRow("7") << 7 << 152.0 << QList<QPointF>{{164, 6}} + rowOf(164) + rowOf(322);
        QTest::newRow("8") << 8 << 152.0 << QList<QPointF>{{85, 6}, {243, 6}} + rowOf(164) + rowOf(322);
        QTest::newRow("9") << 9 << 152.0 << rowOf(6) + rowOf(164) + rowOf(322);
        QTest::newRow("12 draws the first nine") << 12 << 152.0 << rowOf(6) + rowOf(164) + rowOf(322);
    }
    void tileCorners() {
        QFETCH(int, n);
        QFETCH(double, side);
        QFETCH(QList<QPointF>, corners);
        const QList<QRectF> tiles = GroupGridAvatar::tileRects(n);
        // Checked before the loop, which indexes corners by the number of tiles.
        QCOMPARE(tiles.size(), corners.size());
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i].topLeft(), corners[i]);
            QCOMPARE(tiles[i].width(), side);
            QCOMPARE(tiles[i].height(), side);
        }
    }

    // Ten members: the tenth is nowhere on the canvas; tiles follow list order.
    void tenMembersDrawOnlyTheFirstNine() {
        QList<GroupAvatarMember> members = gridMembers(10);
        QList<QImage> pictures;
        // Neighbouring members differ by 20 in red, well over the tolerance of 6, so two swapped
        // tiles would fail.
        for (int i = 0; i < 9; ++i) pictures << solid(QColor(20 * i, 100, 200));
        // The tenth picture has a colour used by no other, so finding it anywhere means the tenth
        // member was drawn.
        pictures << solid(Qt::red);
        const QImage canvas = GroupGridAvatar::render(members, pictures);
        QCOMPARE(canvas.size(), QSize(480, 480));
        const QList<QRectF> tiles = GroupGridAvatar::tileRects(9);
        for (int i = 0; i < 9; ++i)
            QVERIFY(near(canvas.pixelColor(tiles[i].center().toPoint()), QColor(20 * i, 100, 200)));
        for (int y = 0; y < 480; y += 3)
            for (int x = 0; x < 480; x += 3) QVERIFY(canvas.pixelColor(x, y) != QColor(Qt::red));
        // The point (2, 2) lies in the 6-pixel margin outside every tile, so the plain background
        // must show.
        QCOMPARE(canvas.pixelColor(2, 2), QColor::fromRgba(GroupGridAvatar::kBackground));
    }

    // No picture (or one that failed): the member's gradient with the
    // upper-cased initial in white; an empty name shows "?".
    void missingPictureDrawsGradientAndInitial() {
        // The first member has a picture address but gets a null image below, as after a failed
        // load; the second has no address at all. Both must end up as placeholders.
        QList<GroupAvatarMember> members{{QStringLiteral("https://x/broken.png"), QStringLiteral("zoe"), QStringLiteral("bg:2"), QStringLiteral("7")},
                                         {std::nullopt, QString(), std::nullopt, QStringLiteral("8")}};
        const QImage canvas = GroupGridAvatar::render(members, {QImage(), QImage()});
        // Keeps the rendered canvas as a test artifact so it can be looked at by eye.
        QVERIFY(canvas.save(artifactPath(QStringLiteral("group_grid_placeholders"))));
        const QList<QRectF> tiles = GroupGridAvatar::tileRects(2);
        const AvatarGradient g = AvatarPalette::backgroundGradient(QStringLiteral("7"), QStringLiteral("bg:2"));
        // The tile's top-left corner carries the gradient's first colour (square corners).
        QVERIFY(near(canvas.pixelColor(tiles[0].topLeft().toPoint() + QPoint(1, 1)), g.first, 10));
        QVERIFY(near(canvas.pixelColor(tiles[0].bottomRight().toPoint() - QPoint(2, 2)), g.second, 10));
        for (int i = 0; i < 2; ++i) {
            int white = 0;
            // Cuts 40 pixels from every side of the 231-pixel tile and looks only at the middle,
            // where the initial is drawn.
            const QRect box = tiles[i].toRect().adjusted(40, 40, -40, -40);
            for (int y = box.top(); y < box.bottom(); ++y)
                for (int x = box.left(); x < box.right(); ++x) white += canvas.pixelColor(x, y) == QColor(Qt::white);
            // Only pure white pixels count, so the letter's blended edges are left out. The count
            // is printed when the check fails.
            QVERIFY2(white > 200, qPrintable(QString::number(white)));
        }
        // The letters differ: "Z" and "?" leave different white shapes.
        QImage z = canvas.copy(tiles[0].toRect()), q = canvas.copy(tiles[1].toRect());
        // Counts the positions that are white in one tile but not in the other; two equal letters
        // would give almost none.
        int differ = 0;
        for (int y = 0; y < z.height(); ++y)
            for (int x = 0; x < z.width(); ++x)
                differ += (z.pixelColor(x, y) == QColor(Qt::white)) != (q.pixelColor(x, y) == QColor(Qt::white));
        QVERIFY(differ > 200);
    }

    // A wide picture shows its centred square, never squeezed.
    void widePictureIsCroppedToItsCentre() {
        QImage wide(300, 100, QImage::Format_RGB32);
        QPainter p(&wide);
        p.fillRect(0, 0, 100, 100, Qt::red);
        p.fillRect(100, 0, 100, 100, Qt::green);
        p.fillRect(200, 0, 100, 100, Qt::blue);
        // Ends the painting before the image is handed to render.
        p.end();
        // The centred square of a 300 × 100 picture is x from 100 to 199, the green part.
        // Squeezing the whole width in would show red near the left edge and blue near the right,
        // where the points below sample.
        const QImage canvas = GroupGridAvatar::render(gridMembers(1), {wide});
        for (const QPoint pt : {QPoint(10, 10), QPoint(240, 240), QPoint(470, 470), QPoint(10, 470)})
            QVERIFY(near(canvas.pixelColor(pt), Qt::green));
    }

    void emptyListWritesNothing() {
        const QDir dir(appTemporaryDirectory());
        // Compares with a listing taken beforehand, so files left by earlier runs do not matter.
        const QStringList before = dir.entryList({QStringLiteral("group_grid_*.png")});
        // waitFor runs the event loop until the coroutine is done, which lets a plain test slot
        // check its result.
        QCOMPARE(QCoro::waitFor(composeGroupGridAvatar({})), std::nullopt);
        QCOMPARE(dir.entryList({QStringLiteral("group_grid_*.png")}), before);
    }

    // Members without pictures: a 480 × 480 PNG in the application's
    // temporary folder, never the shared one.
    void composedFileIsAPng() {
        const std::optional<QString> file = QCoro::waitFor(composeGroupGridAvatar(gridMembers(3)));
        QVERIFY(file);
        QVERIFY(isInAppTemporaryDirectory(*file));
        QVERIFY(QFileInfo(*file).fileName().startsWith(QStringLiteral("group_grid_")));
        QVERIFY(file->endsWith(QStringLiteral(".png")));
        const QImage read(*file);
        QCOMPARE(read.size(), QSize(480, 480));
        // The coroutine returns a bare path, not an owner, so the test deletes the file itself.
        QFile::remove(*file);
    }

    // An owned temporary file goes when its holder does, or is given
    // another; a move hands it on; a file elsewhere is never deleted.
    void ownedTemporaryFiles() {
        // Writes one byte so that the file really exists on disk; the QFile closes it on return,
        // before any holder takes the path.
        const auto make = [](const QString &prefix) {
            const QString path = reserveAppTemporaryFile(prefix, QStringLiteral(".bin"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            return path;
        };
        const QString a = make(QStringLiteral("owned_a_")), b = make(QStringLiteral("owned_b_"));
        {
            AppTemporaryFile held(a);
            // The move leaves the first holder empty, so only one of the two will delete the file.
            AppTemporaryFile moved(std::move(held));
            QVERIFY(held.isNull());
            QVERIFY(QFile::exists(a));
            // Taking over b first gives up a, which is deleted at once and not at the end of the
            // block.
            moved = AppTemporaryFile(b);
            QVERIFY(!QFile::exists(a));
            QVERIFY(QFile::exists(b));
        }
        // The block's end destroyed both holders: the moved-from one had nothing to delete, the
        // other removed b.
        QVERIFY(!QFile::exists(b));
        // This file is in the system's shared temporary folder, outside the application's own, so
        // a holder must leave it alone.
        const QString outside = QDir::temp().filePath(QStringLiteral("owned_outside.bin"));
        QFile o(outside);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.close();
        { AppTemporaryFile foreign(outside); }
        // The holder on the line above was destroyed straight away, yet the file has to survive
        // it.
        QVERIFY(QFile::exists(outside));
        QFile::remove(outside);
    }
};

LIRUNE_TEST_MAIN(GroupGridAvatarTest)
#include "group_grid_avatar_test.moc"
