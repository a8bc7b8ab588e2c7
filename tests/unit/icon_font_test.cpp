#include "features/call/widgets/call_icons.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/icon_font.h"
#include "shared/widgets/line_icons.h"
#include "test_main.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <functional>

using namespace lirune;

namespace {

using IconPaint = std::function<void(QPainter &, const QRectF &, const QColor &)>;

const QRectF kBox(4, 4, 24, 24); // inside a 32 × 32 picture, in logical pixels

QImage drawIcon(const IconPaint &paint, qreal scale, const QColor &color) {
    QImage image(QSize(32, 32) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, kBox, color);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool iconColorNear(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class IconFontTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { IconFont::useFontFile(IconFont::installedFile()); }

    // An icon is drawn inside its box, in its colour, at every scale, from
    // the font when it is there and from its painted drawing when it is not.
    void drawsInsideItsBox_data() {
        QTest::addColumn<IconPaint>("paint");
        QTest::addColumn<qreal>("scale");
        const QList<std::pair<const char *, IconPaint>> icons = {
            {"lock", [](QPainter &p, const QRectF &b, const QColor &c) { LineIcons::paint(p, LineIcon::lock, b, c); }},
            {"eye off",
             [](QPainter &p, const QRectF &b, const QColor &c) { LineIcons::paint(p, LineIcon::eyeOff, b, c); }},
            {"double tick",
             [](QPainter &p, const QRectF &b, const QColor &c) { ChatListIcons::paint(p, ChatListIcon::doubleTick, b, c); }},
            {"pdf", [](QPainter &p, const QRectF &b, const QColor &c) { MediaIcons::paint(p, MediaIcon::pdf, b, c); }},
            {"mic off", [](QPainter &p, const QRectF &b, const QColor &c) { paintCallIcon(p, CallIcon::micOff, b, c); }},
            {"hang up", [](QPainter &p, const QRectF &b, const QColor &c) { paintCallIcon(p, CallIcon::hangUp, b, c); }},
        };
        for (const auto &[name, paint] : icons)
            for (qreal scale : {1.0, 2.0})
                QTest::addRow("%s at %g", name, scale) << paint << scale;
    }
    void drawsInsideItsBox() {
        QFETCH(IconPaint, paint);
        QFETCH(qreal, scale);
        QVERIFY2(IconFont::available(), "the icon font is not installed (scripts/install-deps.sh)");
        const QColor color(0x1E, 0x9A, 0xFE);
        const QImage fromFont = drawIcon(paint, scale, color);
        IconFont::useFontFile(QString());
        QVERIFY(!IconFont::available());
        const QImage painted = drawIcon(paint, scale, color);
        IconFont::useFontFile(IconFont::installedFile());

        QVERIFY2(fromFont != painted, "the glyph and the painted drawing are the same picture");
        const QRect inside = QRectF(kBox.topLeft() * scale, kBox.size() * scale).toAlignedRect();
        for (const QImage &image : {fromFont, painted}) {
            int solid = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor px = image.pixelColor(x, y);
                    if (px.alpha() == 0) continue;
                    QVERIFY2(inside.contains(x, y), qPrintable(QStringLiteral("drawn outside at %1,%2").arg(x).arg(y)));
                    if (px.alpha() < 255) continue;
                    ++solid;
                    QVERIFY2(iconColorNear(px, color), qPrintable(px.name()));
                }
            }
            // Enough of the box is covered for the shape to read.
            QVERIFY2(solid >= 12 * scale * scale, qPrintable(QString::number(solid)));
        }
    }

    // A name the table does not hold draws nothing, even when it is a prefix
    // or an extension of one it does, or sorts before or after them all.
    void unknownNameDrawsNothing_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("prefix of a name") << QByteArray("call_en");
        QTest::newRow("name extended") << QByteArray("call_end_");
        QTest::newRow("before the first") << QByteArray("aaa");
        QTest::newRow("after the last") << QByteArray("zzz");
        QTest::newRow("empty") << QByteArray("");
    }
    void unknownNameDrawsNothing() {
        QFETCH(QByteArray, name);
        QVERIFY(IconFont::available());
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QVERIFY(!IconFont::paint(p, name.constData(), QRectF(0, 0, 24, 24), Qt::black));
        QVERIFY(IconFont::paint(p, "call_end", QRectF(0, 0, 24, 24), Qt::black));
    }

    void fileThatIsNotTheIconFontLeavesNone() {
        IconFont::useFontFile(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
        QVERIFY(!IconFont::available());
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QVERIFY(!IconFont::paint(p, "check", QRectF(0, 0, 24, 24), Qt::black));
        p.end();
        QCOMPARE(image.pixelColor(12, 12).alpha(), 0);
        IconFont::useFontFile(IconFont::installedFile());
        QVERIFY(IconFont::available());
    }
};

LIRUNE_TEST_MAIN(IconFontTest)
#include "icon_font_test.moc"
