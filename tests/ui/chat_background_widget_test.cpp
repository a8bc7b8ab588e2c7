/*
 * Checks what layers a chat background is made of and how they look once painted. The table test
 * calls the static layersFor with one background and theme at a time and compares base, tint and
 * opacities, without a widget. A second test pins the colours and direction of the default
 * gradients. The last one shows a real widget, waits until its pattern is ready and then judges
 * the pixels of a grab.
 */
#include "features/chat/widgets/chat_background_widget.h"
#include "server/test_server.h"
#include "test_main.h"

using namespace lirune;
using theme::ChatBackground;
using theme::ChatBackgroundType;
using Base = ChatBackgroundWidget::Layers::Base;

class ChatBackgroundWidgetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layers_data() {
        QTest::addColumn<int>("type");
        // A 64-bit column, so that -1 can stand beside the whole range of 32-bit ARGB values.
        QTest::addColumn<qint64>("color"); // -1: none
        QTest::addColumn<bool>("hasGradient");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("base");
        QTest::addColumn<uint>("baseColor"); // for Base::color
        QTest::addColumn<uint>("tint");
        QTest::addColumn<double>("opacity");
        const int S = int(ChatBackgroundType::solid), G = int(ChatBackgroundType::gradient),
                  I = int(ChatBackgroundType::image), P = int(ChatBackgroundType::pattern);
        QTest::newRow("default solid") << S << qint64(0xFFEDEDED) << false << "" << false << int(Base::color)
                                       << 0xFFEDEDEDu << 0xFF000000u << 0.12;
        // In the dark theme the default colour 0xFFEDEDED gives way to black, while the other
        // light solid in the next row keeps its own value.
        QTest::newRow("default solid, dark") << S << qint64(0xFFEDEDED) << false << "" << true << int(Base::color)
                                             << 0xFF000000u << 0xFFFFFFFFu << 0.06;
        QTest::newRow("solid chosen, dark") << S << qint64(0xFFE7EBEF) << false << "" << true << int(Base::color)
                                            << 0xFFE7EBEFu << 0xFF000000u << 0.12;
        QTest::newRow("solid none, dark") << S << qint64(-1) << false << "" << true << int(Base::color) << 0xFF000000u
                                          << 0xFFFFFFFFu << 0.06;
        // Without a colour the light base is 0xFFDFE7EB, which is not the default background's
        // 0xFFEDEDED.
        QTest::newRow("solid none, light") << S << qint64(-1) << false << "" << false << int(Base::color)
                                           << 0xFFDFE7EBu << 0xFF000000u << 0.12;
        // The tint goes by the brightness of the base colour and not by the theme: this dark grey
        // gets white at 0.06 in the light theme, and 0xFFE7EBEF above gets black at 0.12 in the
        // dark one.
        QTest::newRow("solid 1E1E1E") << S << qint64(0xFF1E1E1E) << false << "" << false << int(Base::color)
                                      << 0xFF1E1E1Eu << 0xFFFFFFFFu << 0.06;
        QTest::newRow("gradient none, light") << G << qint64(-1) << false << "" << false << int(Base::gradient) << 0u
                                              << 0xFFFFFFFFu << 0.15;
        QTest::newRow("gradient, dark") << G << qint64(-1) << true << "" << true << int(Base::gradient) << 0u
                                        << 0xFFFFFFFFu << 0.08;
        // An image background with no path falls back to the gradient base, with the same tint and
        // opacity as a gradient background that has no gradient.
        QTest::newRow("image without path") << I << qint64(-1) << false << "" << false << int(Base::gradient) << 0u
                                            << 0xFFFFFFFFu << 0.15;
        // Over an image the theme picks the tint, black in light and white in dark, at 0.10 both
        // times. An asset path and a web address are treated alike.
        QTest::newRow("image, light") << I << qint64(-1) << false << "assets/x.png" << false << int(Base::image) << 0u
                                      << 0xFF000000u << 0.10;
        QTest::newRow("image, dark") << I << qint64(-1) << false << "https://h/x.png" << true << int(Base::image)
                                     << 0u << 0xFFFFFFFFu << 0.10;
        QTest::newRow("pattern with a gradient") << P << qint64(-1) << true << "" << false << int(Base::gradient) << 0u
                                                 << 0xFFFFFFFFu << 0.15;
    }
    void layers() {
        QFETCH(int, type);
        QFETCH(qint64, color);
        QFETCH(bool, hasGradient);
        QFETCH(QString, image);
        QFETCH(bool, dark);
        QFETCH(int, base);
        QFETCH(uint, baseColor);
        QFETCH(uint, tint);
        QFETCH(double, opacity);
        ChatBackground bg;
        bg.type = ChatBackgroundType(type);
        bg.color = color >= 0 ? std::optional<QRgb>(QRgb(color)) : std::nullopt;
        // Also set for the pattern row, where the check below expects it to be passed over in
        // favour of the default gradient.
        if (hasGradient) bg.gradient = theme::chatBackgroundGradients()[1];
        if (!image.isEmpty()) bg.imagePath = image;
        const auto l = ChatBackgroundWidget::layersFor(bg, dark);
        QCOMPARE(int(l.base), base);
        // The colour is compared only for a colour base; the 0 in the other rows is a filler.
        if (l.base == Base::color) QCOMPARE(l.color.rgba(), QRgb(baseColor));
        if (l.base == Base::gradient) {
            // Its own gradient for a gradient background; the default one for a pattern or a missing one.
            const bool own = hasGradient && bg.type == ChatBackgroundType::gradient;
            QCOMPARE(l.gradient, own ? *bg.gradient : ChatBackgroundWidget::defaultGradient(dark));
        }
        // This opacity depends on the theme alone, so the table has no column for it.
        if (l.base == Base::image) QCOMPARE(l.imageOpacity, dark ? 0.30 : 0.80);
        QCOMPARE(l.patternTint.rgba(), QRgb(tint));
        QCOMPARE(l.patternOpacity, opacity);
    }

    void defaultGradients() {
        // The order of the colours counts: with the start at y = 0 and the end at y = 1, the first
        // colour lies at the top.
        QCOMPARE(ChatBackgroundWidget::defaultGradient(false).colors, (QList<QRgb>{0xFFE8D5E0, 0xFFD4C5E0, 0xFFC5D0E8}));
        QCOMPARE(ChatBackgroundWidget::defaultGradient(true).colors, (QList<QRgb>{0xFF1A1A2E, 0xFF16213E}));
        // Top to bottom.
        QCOMPARE(ChatBackgroundWidget::defaultGradient(false).start.y(), 0.0);
        QCOMPARE(ChatBackgroundWidget::defaultGradient(false).end.y(), 1.0);
    }

    // The pattern is drawn over the base in its tint: on the default
    // background some pixels are darker than the base colour, none lighter.
    void patternOverTheDefaultBackground() {
        ChatBackgroundWidget w;
        w.resize(400, 500);
        w.setBackground(ChatBackground::defaultValue(), false);
        w.show();
        // The pattern becomes ready some time after show(), so a grab taken at once could hold the
        // bare base only.
        QVERIFY(testserver::TestServer::waitUntil([&] { return w.patternReady(); }, 10000));
        const QImage shot = w.grab().toImage();
        // Samples each third pixel both ways, 134 * 167 = 22378 of them at a pixel ratio of 1. The
        // base has a red value of 0xED, so the bounds 0xE8 and 0xEE leave room for rounding.
        int darker = 0, lighter = 0;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) {
                const QColor c = shot.pixelColor(x, y);
                darker += c.red() < 0xE8;
                lighter += c.red() > 0xEE;
            }
        QVERIFY2(darker > 50, qPrintable(QString::number(darker)));
        QCOMPARE(lighter, 0);
        // At 12 % black the darkest line is 0xED * 0.88 ≈ 0xD0.
        int darkest = 255;
        // This pass reads each pixel, because the darkest part of a thin line can fall between the
        // samples of the coarse grid.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, shot.pixelColor(x, y).red());
        // 0xED is 237, and 237 * 0.88 = 208.56, about 0xD0. The range allows 4 steps to either
        // side of that.
        QVERIFY2(darkest >= 0xCC && darkest <= 0xD4, qPrintable(QString::number(darkest, 16)));
    }
};

LIRUNE_TEST_MAIN(ChatBackgroundWidgetTest)
#include "chat_background_widget_test.moc"
