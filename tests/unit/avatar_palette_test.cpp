/*
 * Pins the colours and letters of an avatar to exact values, so a change to the hashing, the
 * preset tables or the style parsing shows up as a failing row. Tables of cases sit in _data
 * slots, which QtTest runs before the slot of the same base name; that slot reads each row back
 * with QFETCH. AvatarPalette is tested directly for ids and style strings, then AvatarPainter for
 * the gradient of a whole AvatarSpec and for the initial.
 */
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/avatar_palette.h"
#include "test_main.h"

using namespace lirune;

class AvatarPaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorForId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<uint>("color");
        QTest::newRow("a") << "a" << 0xFF7BC862u;
        QTest::newRow("1") << "1" << 0xFFECA749u;
        // A hex literal too large for int is already unsigned int, so this value fits the uint
        // column without a suffix; QtTest requires the streamed type to match the column's.
        QTest::newRow("empty") << "" << 0xFF65AADD;
    }
    void colorForId() {
        QFETCH(QString, id);
        QFETCH(uint, color);
        QCOMPARE(AvatarPalette::colorForId(id).rgba(), QRgb(color));
    }

    void hashIsThirtyBitsAndNeverZero() {
        for (const QString id : {QStringLiteral("a"), QStringLiteral("10001"), QStringLiteral("群组-42"), QStringLiteral("🙂")}) {
            const quint32 h = AvatarPalette::hashId(id);
            QVERIFY(h != 0);
            QVERIFY(h < (1u << 30));
        }
    }

    // name colour (or none) and the background preset a style string chooses
    void styleString_data() {
        QTest::addColumn<QString>("style");
        // Opaque ARGB values exceed a 32-bit int, so the column is qint64, which also leaves
        // negative numbers free to mean "none".
        QTest::addColumn<qint64>("name"); // -1: no name colour
        QTest::addColumn<int>("preset");
        QTest::newRow("both") << "name:5,bg:2" << qint64(0xFF50B6C5) << 2;
        QTest::newRow("order free") << "bg:2,name:5" << qint64(0xFF50B6C5) << 2;
        QTest::newRow("bg clamped high") << "bg:12" << qint64(-1) << 7;
        QTest::newRow("bg clamped low") << "bg:-1" << qint64(-1) << 0;
        // The first "name:" token settles the matter even if its number is unreadable: "name:4" is
        // not tried after "name:abc".
        QTest::newRow("first token decides") << "name:abc,name:4" << qint64(-1) << 0;
        QTest::newRow("leading blank is no token") << " name:4" << qint64(-1) << 0;
        QTest::newRow("blanks around the number") << "name: 4 " << qint64(0xFF9B7CE0) << 0;
        QTest::newRow("plus sign") << "name:+3" << qint64(0xFFE05656) << 0;
        QTest::newRow("name clamped") << "name:99" << qint64(0xFF5C6BC0) << 0;
        // Digits that overflow every integer type end at the same colour as "name:99": too large a
        // number is clamped, not rejected.
        QTest::newRow("huge number") << "name:99999999999999999999999" << qint64(0xFF5C6BC0) << 0;
        QTest::newRow("hex is not decimal") << "name:0x3" << qint64(-1) << 0;
        QTest::newRow("empty") << "" << qint64(-1) << 0;
        QTest::newRow("no usable token") << "color:red" << qint64(-1) << 0;
    }
    void styleString() {
        QFETCH(QString, style);
        QFETCH(qint64, name);
        QFETCH(int, preset);
        const auto color = AvatarPalette::nameColor(style);
        // The -1 rows must be caught here, as the other branch dereferences the colour.
        if (name < 0) QVERIFY(!color);
        else QCOMPARE(color->rgba(), QRgb(name));
        const AvatarGradient bg = AvatarPalette::profileBackground(style);
        QCOMPARE(bg.first.rgba(), AvatarPalette::backgroundPresets[size_t(preset)][0]);
        QCOMPARE(bg.second.rgba(), AvatarPalette::backgroundPresets[size_t(preset)][1]);
    }

    void placeholderGradient() {
        // A "bg:" token chooses the preset for the placeholder too.
        QCOMPARE(AvatarPalette::backgroundGradient("a", "name:5,bg:2"),
                 (AvatarGradient{QColor::fromRgba(0xFFFFB347), QColor::fromRgba(0xFFFF8008)}));
        // Otherwise the id's colour and the same at 0.82 opacity.
        const AvatarGradient g = AvatarPalette::backgroundGradient("a", "name:1");
        QCOMPARE(g.first.rgba(), QRgb(0xFF7BC862));
        // & binds tighter than |, so this is (colour & 0xFFFFFF) | 0xFF000000: the same RGB made
        // opaque, which is how QColor::rgb() reports it.
        QCOMPARE(g.second.rgb(), QRgb(0xFF7BC862) & 0xFFFFFF | 0xFF000000);
        // QColor stores alpha in 16 bits, so 0.82 comes back slightly rounded; QCOMPARE on floats
        // allows for that.
        QCOMPARE(g.second.alphaF(), 0.82f);
        // Without an id the name picks the colour: two users of one name look alike.
        AvatarSpec one{QStringLiteral("Lee")}, two{QStringLiteral("Lee")};
        QCOMPARE(AvatarPainter::gradientFor(one), AvatarPainter::gradientFor(two));
        two.colorId = QStringLiteral("10002");
        QCOMPARE(AvatarPainter::gradientFor(two).first, AvatarPalette::colorForId("10002"));
    }

    // The first user-perceived character, upper-cased.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("latin") << "alice" << "A";
        QTest::newRow("CJK") << "张三" << "张";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("flag") << "🇨🇳 China" << "🇨🇳";
        QTest::newRow("skin tone") << "👍🏽ok" << "👍🏽";
        QTest::newRow("ZWJ family") << "👨‍👩‍👧 home" << "👨‍👩‍👧";
        QTest::newRow("keycap") << "1️⃣st" << "1️⃣";
        // Two code points form one character here; upper-casing changes the base letter and must
        // keep the combining tilde.
        QTest::newRow("combining mark") << QString::fromUtf16(u"n\u0303andu") << QString::fromUtf16(u"N\u0303");
        QTest::newRow("precomposed") << "émile" << "É";
        QTest::newRow("Hangul jamo") << QString::fromUtf16(u"\u1100\u1161\u11A8x") << QString::fromUtf16(u"\u1100\u1161\u11A8");
        // One character of two UTF-16 units; taking a single QChar would return half a surrogate
        // pair.
        QTest::newRow("surrogate pair CJK") << "𠀀x" << "𠀀";
        QTest::newRow("blank first") << " bob" << " ";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(AvatarPainter::initialOf(name), initial);
    }
};

LIRUNE_TEST_MAIN(AvatarPaletteTest)
#include "avatar_palette_test.moc"
