// The chosen chat background as stored: kinds by name, preset indexes clamped,
// colours kept as unsigned ARGB, and missing values falling back to the
// default solid colour.
#include "core/services/storage/preferences.h"
#include "core/theme/chat_background.h"
#include "test_main.h"

using namespace lirune;
using theme::ChatBackground;
using theme::ChatBackgroundNotifier;
using theme::ChatBackgroundType;
using theme::chatBackgroundGradients;

// The cases share the process-wide Preferences instance, so what one stores is visible to the next
// unless the keys are removed in between.
class ChatBackgroundTest : public QObject {
    Q_OBJECT
    static Preferences &prefs() { return Preferences::instance(); }
    // Reads the background as a restart would: a new notifier knows nothing of what an earlier one
    // held in memory, so the result comes from the stored keys.
    static ChatBackground loaded() {
        ChatBackgroundNotifier n;
        n._loadBackground();
        return n.state();
    }
    static void clearKeys() {
        for (const char *k : {ChatBackgroundNotifier::kTypeKey, ChatBackgroundNotifier::kColorKey,
                              ChatBackgroundNotifier::kImageKey, ChatBackgroundNotifier::kGradientIndexKey})
            prefs().remove(QString::fromLatin1(k));
    }

private Q_SLOTS:
    // QtTest calls init before each data row as well as before each test, so a key that a row
    // leaves out really is absent and not left over from the row before.
    void init() { clearKeys(); }
    void cleanupTestCase() { clearKeys(); }

    void load_data() {
        QTest::addColumn<QString>("type");  // "-": absent
        QTest::addColumn<qint64>("color");  // -1: absent
        QTest::addColumn<QString>("image"); // empty: absent
        // The marker is -100 because small negative numbers are real input here: one row stores -2
        // to test the clamp.
        QTest::addColumn<int>("index");     // -100: absent
        QTest::addColumn<ChatBackgroundType>("expectedType");
        QTest::addColumn<qint64>("expectedColor");   // -1: none
        QTest::addColumn<int>("expectedPreset");     // -1: none
        QTest::addColumn<QString>("expectedImage");
        using T = ChatBackgroundType;
        const qint64 def = 0xFFEDEDED;
        QTest::newRow("nothing stored") << "-" << qint64(-1) << "" << -100 << T::solid << def << -1 << "";
        // Without a stored kind the colour is ignored, and the default applies instead of
        // 0xFF112233.
        QTest::newRow("nothing but a colour") << "-" << qint64(0xFF112233) << "" << -100 << T::solid << def << -1
                                              << "";
        // 4293783021 is 0xFFEDEDED in decimal. It is beyond the int32 range, so it must be stored
        // and read as a 64-bit number to stay positive.
        QTest::newRow("solid, ARGB above int32") << "solid" << qint64(4293783021LL) << "" << 0 << T::solid
                                                 << qint64(0xFFEDEDED) << -1 << "";
        QTest::newRow("solid, half-transparent red") << "solid" << qint64(0x80FF0000) << "" << -100 << T::solid
                                                     << qint64(0x80FF0000) << -1 << "";
        QTest::newRow("solid without a colour") << "solid" << qint64(-1) << "" << 1 << T::solid << def << -1 << "";
        // Preset 3 is the choice when no index was stored, which is not the same as clamping to an
        // end of the list.
        QTest::newRow("gradient without an index") << "gradient" << qint64(-1) << "" << -100 << T::gradient
                                                   << qint64(-1) << 3 << "";
        QTest::newRow("gradient 1") << "gradient" << qint64(0xFF000000) << "" << 1 << T::gradient << qint64(-1) << 1
                                    << "";
        // The presets run from 0 to 5, so 9 becomes 5 and the -2 of the next row becomes 0.
        QTest::newRow("gradient 9 clamped") << "gradient" << qint64(-1) << "" << 9 << T::gradient << qint64(-1) << 5
                                            << "";
        QTest::newRow("gradient -2 clamped") << "gradient" << qint64(-1) << "" << -2 << T::gradient << qint64(-1)
                                             << 0 << "";
        // A kind that is not recognised is read as a gradient and still uses the stored index; the
        // stored colour plays no part.
        QTest::newRow("unknown kind, stored index") << "marble" << qint64(0xFF000000) << "" << 4 << T::gradient
                                                    << qint64(-1) << 4 << "";
        // Kind names are case-sensitive, so this falls under the unknown-kind rule, and with no
        // index it gets preset 3 instead of the stored black.
        QTest::newRow("kind in capitals is unknown") << "SOLID" << qint64(0xFF000000) << "" << -100 << T::gradient
                                                     << qint64(-1) << 3 << "";
        // "pattern" is a recognised kind, unlike "marble", but it loads as the default solid
        // colour; both the stored colour and the index are ignored.
        QTest::newRow("pattern") << "pattern" << qint64(0xFF000000) << "" << 2 << T::solid << def << -1 << "";
        QTest::newRow("image") << "image" << qint64(-1) << "https://h/bg.png" << 2 << T::image << qint64(-1) << -1
                               << "https://h/bg.png";
        // An image needs its path. Without one the default colour is used, not the stored black.
        QTest::newRow("image without a path") << "image" << qint64(0xFF000000) << "" << 2 << T::solid << def << -1
                                              << "";
    }
    void load() {
        QFETCH(QString, type);
        QFETCH(qint64, color);
        QFETCH(QString, image);
        QFETCH(int, index);
        // Each marker value skips its write, leaving that key absent.
        if (type != QLatin1String("-")) prefs().setString(QString::fromLatin1(ChatBackgroundNotifier::kTypeKey), type);
        if (color >= 0) prefs().setInt(QString::fromLatin1(ChatBackgroundNotifier::kColorKey), color);
        if (!image.isEmpty()) prefs().setString(QString::fromLatin1(ChatBackgroundNotifier::kImageKey), image);
        if (index != -100) prefs().setInt(QString::fromLatin1(ChatBackgroundNotifier::kGradientIndexKey), index);

        const ChatBackground bg = loaded();
        QTEST(bg.type, "expectedType");
        QFETCH(qint64, expectedColor);
        // Passing through quint32 keeps the top bit from being read as a sign, so opaque colours
        // compare as positive numbers and -1 stays free for "none".
        QCOMPARE(bg.color ? qint64(quint32(*bg.color)) : qint64(-1), expectedColor);
        QFETCH(int, expectedPreset);
        if (expectedPreset < 0) QVERIFY(!bg.gradient);
        else QCOMPARE(bg.gradient, std::optional(chatBackgroundGradients()[size_t(expectedPreset)]));
        QTEST(bg.imagePath.value_or(QString()), "expectedImage");
    }

    // The setters store what a restart reads back; neither removes the
    // other's key; after dispose they write nothing.
    void settersRoundTrip() {
        {
            // The scope destroys this notifier before the reload, so what follows depends on the
            // store alone.
            ChatBackgroundNotifier n;
            n.setSolidColor(0xFFEDEDED);
            // The raw stored number is checked too: written as a signed 32-bit value, the colour
            // would be -1184275.
            QCOMPARE(prefs().getInt(QString::fromLatin1(ChatBackgroundNotifier::kColorKey)),
                     std::optional<qint64>(4293783021LL));
            n.setSolidColor(0x80FF0000);
            // A gradient that matches no preset, saved under index 1. The store keeps the index
            // and not the colours, so the reload below yields preset 1 and the altered colours are
            // lost.
            auto odd = chatBackgroundGradients()[0];
            odd.colors = {0xFF000000, 0xFFFFFFFF};
            n.setGradient(odd, 1);
            QCOMPARE(n.state().gradient, std::optional(odd)); // shown as given at once
        }
        ChatBackground bg = loaded();
        QCOMPARE(bg.type, ChatBackgroundType::gradient);
        QCOMPARE(bg.gradient, std::optional(chatBackgroundGradients()[1])); // rebuilt from the presets
        // The colour survives the switch to a gradient, still the half-transparent red set last.
        QCOMPARE(prefs().getInt(QString::fromLatin1(ChatBackgroundNotifier::kColorKey)),
                 std::optional<qint64>(qint64(0x80FF0000)));
        {
            // The same in the other direction: choosing a colour must leave the stored gradient
            // index at 1.
            ChatBackgroundNotifier n;
            n.setSolidColor(0x80FF0000);
        }
        bg = loaded();
        QCOMPARE(bg.color, std::optional<QRgb>(0x80FF0000));
        QCOMPARE(prefs().getInt(QString::fromLatin1(ChatBackgroundNotifier::kGradientIndexKey)),
                 std::optional<qint64>(1));

        ChatBackgroundNotifier disposed;
        disposed.dispose();
        disposed.setGradient(chatBackgroundGradients()[4], 4);
        disposed.setSolidColor(0xFF123456);
        // The setters after dispose change neither the state in memory, still the default, nor the
        // store, which keeps the red and index 1 from before.
        QCOMPARE(disposed.state(), ChatBackground::defaultValue());
        QCOMPARE(loaded().color, std::optional<QRgb>(0x80FF0000));
        QCOMPARE(prefs().getInt(QString::fromLatin1(ChatBackgroundNotifier::kGradientIndexKey)),
                 std::optional<qint64>(1));
    }
};

LIRUNE_TEST_MAIN(ChatBackgroundTest)
#include "chat_background_test.moc"
