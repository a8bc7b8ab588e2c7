#include "backend_fixture.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/official_badge.h"
#include "test_main.h"

#include <QDir>

using namespace lirune;

namespace {

bool hasColor(const QImage &image, QColor c, int tolerance = 8) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

class AvatarWidgetsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::BackendFixture> _be;

    // A picture the backend serves under /uploads.
    QString servedPicture(const QString &hexName, QColor color) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(color);
        image.save(QDir(_be->server.uploadDir()).filePath(hexName));
        return _be->server.origin() + QStringLiteral("/uploads/") + hexName;
    }

private Q_SLOTS:
    void init() {
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        AvatarFileMemo::instance().clear();
    }
    void cleanup() { _be.reset(); }

    void fileMemoKeepsTheNewest400() {
        AvatarFileMemo &memo = AvatarFileMemo::instance();
        for (int i = 0; i < AvatarFileMemo::kCapacity; ++i) memo.put(QStringLiteral("u%1").arg(i), QStringLiteral("/f"));
        memo.put(QStringLiteral("u0"), QStringLiteral("/f")); // showing it again makes it the newest
        memo.put(QStringLiteral("u400"), QStringLiteral("/f"));
        QCOMPARE(memo.size(), AvatarFileMemo::kCapacity);
        QVERIFY(memo.contains(QStringLiteral("u0")));
        QVERIFY(!memo.contains(QStringLiteral("u1"))); // the one stored longest ago
        QCOMPARE(memo.urlsOldestFirst().first(), QStringLiteral("u2"));
        QCOMPARE(memo.urlsOldestFirst().last(), QStringLiteral("u400"));
        // A remembered file that is gone is skipped.
        QVERIFY(!memo.existingFile(QStringLiteral("u0")));
    }

    // Placeholder while the store is asked, then the picture; a second view of
    // the same address draws it at once from the memo.
    void pictureComesFromTheStoreThenFromMemory() {
        const QString url = servedPicture(QStringLiteral("0123456789abcdef0123456789abcdef.png"), Qt::red);
        AvatarWidget first(AvatarSpec{QStringLiteral("alice"), url, QStringLiteral("10001"), {}, 40, {}});
        QVERIFY(!first.showsPicture());
        QVERIFY(!first.cacheChecked());
        QCOMPARE(first.initial(), QStringLiteral("A"));
        QTRY_VERIFY(first.showsPicture());
        QVERIFY(first.localFile());
        QVERIFY(AvatarFileMemo::instance().contains(url));
        QVERIFY(hasColor(first.grab().toImage(), Qt::red));

        AvatarWidget second(AvatarSpec{QStringLiteral("alice"), url, {}, {}, 40, 8.0});
        QVERIFY(second.cacheChecked());
        QCOMPARE(second.localFile(), first.localFile());
        QVERIFY(second.showsPicture()); // first frame
        QCOMPARE(_be->server.requestCount(QStringLiteral("/uploads/0123456789abcdef0123456789abcdef.png")), 1);
    }

    void missingPictureKeepsThePlaceholder() {
        const QString url = _be->server.origin() + QStringLiteral("/uploads/ffffffffffffffffffffffffffffffff.png");
        AvatarWidget w(AvatarSpec{QStringLiteral("张三"), url, {}, QStringLiteral("bg:3"), 48, 4.0});
        QTRY_VERIFY(w.cacheChecked());
        QVERIFY(!w.localFile());
        QVERIFY(!w.showsPicture());
        QCOMPARE(w.initial(), QStringLiteral("张"));
        QCOMPARE(w.gradient().first.rgba(), AvatarPalette::backgroundPresets[3][0]);
        QVERIFY(hasColor(w.grab().toImage(), QColor::fromRgba(AvatarPalette::backgroundPresets[3][0])));
    }

    void newParametersStartOver() {
        const QString red = servedPicture(QStringLiteral("11111111111111111111111111111111.png"), Qt::red);
        const QString blue = servedPicture(QStringLiteral("22222222222222222222222222222222.png"), Qt::blue);
        AvatarWidget w(AvatarSpec{QStringLiteral("bob"), red, {}, {}, 40, {}});
        QTRY_VERIFY(w.showsPicture());
        AvatarSpec spec = w.spec();
        spec.name = QStringLiteral("carol");
        w.setSpec(spec);
        QCOMPARE(w.initial(), QStringLiteral("C"));
        QVERIFY(w.showsPicture()); // same address: the picture stays
        spec.imageUrl = blue;
        w.setSpec(spec);
        QVERIFY(!w.showsPicture());
        QVERIFY(!w.cacheChecked());
        QTRY_VERIFY(w.showsPicture());
        QVERIFY(hasColor(w.grab().toImage(), Qt::blue));
        spec.imageUrl.clear();
        w.setSpec(spec);
        QVERIFY(!w.showsPicture());
        QCOMPARE(w.size(), QSize(40, 40));
    }

    void nameColours_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("fallback"); // invalid: none
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("style wins") << "name:2" << QColor(Qt::red) << false << QColor::fromRgba(0xFFF5A623);
        QTest::newRow("fallback") << "bg:2" << QColor(Qt::red) << false << QColor(Qt::red);
        QTest::newRow("light theme") << "" << QColor() << false << QColor(Qt::black);
        QTest::newRow("dark theme") << "" << QColor() << true << QColor(Qt::white);
    }
    void nameColours() {
        QFETCH(QString, style);
        QFETCH(QColor, fallback);
        QFETCH(bool, dark);
        QFETCH(QColor, expected);
        const std::optional<QColor> fb = fallback.isValid() ? std::optional<QColor>(fallback) : std::nullopt;
        QCOMPARE(ColoredNameWidget::colorFor(style, fb, dark), expected);
        theme::AppTheme::setActive(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        ColoredNameWidget::Params params;
        params.name = QStringLiteral("██████");
        params.nicknameColor = style;
        params.color = fb;
        params.fontSize = 20;
        ColoredNameWidget w(params);
        w.resize(w.sizeHint());
        QVERIFY(hasColor(w.grab().toImage(), expected, 40));
        theme::AppTheme::setActive(theme::AppTheme::light());
    }

    void namesAreElidedToTheirLines() {
        ColoredNameWidget::Params params;
        params.name = QStringLiteral("<b>a very long name that cannot fit</b>");
        params.maxLines = 1;
        params.overflow = Qt::ElideRight;
        ColoredNameWidget w(params);
        const QStringList lines = w.visibleLines(120);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QChar(0x2026)));
        QVERIFY(lines.first().startsWith(QLatin1String("<b>"))); // plain text: markup shows as typed
    }

    void emojiStatusTakesNoSpaceWhenEmpty() {
        EmojiStatusWidget empty(QString(), 16);
        QCOMPARE(empty.sizeHint(), QSize(0, 0));
        QCOMPARE(empty.size(), QSize(0, 0));
        EmojiStatusWidget party(QStringLiteral("🎉"), 20);
        QVERIFY(party.width() > 0);
        QCOMPARE(party.textFont().pixelSize(), 17); // 0.85 of 20
        party.setEmoji(QString(), 20);
        QCOMPARE(party.size(), QSize(0, 0));
    }

    void badgesAndIcons() {
        OfficialBadge badge;
        OfficialBadgeStatic small;
        QCOMPARE(badge.size(), QSize(22, 22));
        QCOMPARE(small.size(), QSize(16, 16));
        QCOMPARE(OfficialBadgeImage::pixmap(22, 2.0).size(), QSize(44, 44));
        QVERIFY(hasColor(badge.grab().toImage(), QColor::fromRgba(0xFF1E9AFE), 30));
        AppIcon missing(QStringLiteral("assets/icons/none.png"));
        QVERIFY(!missing.loaded());
        QCOMPARE(missing.size(), QSize(22, 22));
        AppIcon tinted(QStringLiteral("assets/icons/chat/Major.png"), 22, Qt::green, true);
        QVERIFY(tinted.loaded());
        QVERIFY(hasColor(tinted.grab().toImage(), Qt::green, 10));
        QVERIFY(!hasColor(tinted.grab().toImage(), QColor::fromRgba(0xFF1E9AFE), 10));
    }
};

LIRUNE_TEST_MAIN(AvatarWidgetsTest)
#include "avatar_widgets_test.moc"
