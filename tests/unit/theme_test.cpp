/*
 * Follows the theme mode from the stored text through the notifier to a brightness, then checks
 * the desktop portal's values, the colours and fonts of both themes, and the application palette.
 * Preferences and palette are shared by the whole process, so what one test sets can reach the
 * next. A new container plays the part of a restarted program: it has no state yet and must load
 * the stored mode.
 */
#include "core/services/storage/preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_mode_notifier.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDBusVariant>
#include <QSignalSpy>

using namespace lirune;
using namespace lirune::theme;

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test and every data row. Without it, a mode stored by one row
    // would still be there for "nothing stored".
    void init() { Preferences::instance().remove(QStringLiteral("theme_mode")); }

    void storedModeIsLoaded_data() {
        // A missing entry needs a mark of its own, because the empty string is itself one of the
        // stored values tried.
        QTest::addColumn<QString>("stored"); // "-" = nothing stored
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing stored") << "-" << int(ThemeMode::system);
        QTest::newRow("system") << "system" << int(ThemeMode::system);
        QTest::newRow("light") << "light" << int(ThemeMode::light);
        QTest::newRow("dark") << "dark" << int(ThemeMode::dark);
        // Names are matched case-sensitively, and text that matches none of them gives the system
        // mode rather than an error.
        QTest::newRow("other case") << "Dark" << int(ThemeMode::system);
        QTest::newRow("unknown") << "night" << int(ThemeMode::system);
        QTest::newRow("empty") << "" << int(ThemeMode::system);
    }
    void storedModeIsLoaded() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // Written before the container exists, as an earlier run would have left it.
        if (stored != QLatin1String("-")) Preferences::instance().setString(QStringLiteral("theme_mode"), stored);
        AppContainer container;
        QCOMPARE(int(container.read(themeModeProvider)->state()), expected);
    }

    void setThemeModeIsStored() {
        AppContainer container;
        auto notifier = container.read(themeModeProvider);
        QSignalSpy spy(notifier.get(), &ThemeModeNotifier::stateChanged);
        // Waits for the coroutine to finish, so the preference can be read right after it.
        QCoro::waitFor(notifier->setThemeMode(ThemeMode::light));
        QCOMPARE(notifier->state(), ThemeMode::light);
        // One change gives one signal, although the mode is both set and stored.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("theme_mode")), std::optional<QString>("light"));
        // The second container shares no notifier with the first, so light can come only from the
        // stored preference.
        AppContainer next;
        QCOMPARE(next.read(themeModeProvider)->state(), ThemeMode::light);
    }

    void modeAndDesktopGiveTheBrightness() {
        // Dark stays dark whatever the desktop says; system follows it.
        QCOMPARE(resolveBrightness(ThemeMode::dark, Brightness::light), Brightness::dark);
        QCOMPARE(resolveBrightness(ThemeMode::light, Brightness::dark), Brightness::light);
        QCOMPARE(resolveBrightness(ThemeMode::system, Brightness::dark), Brightness::dark);
        QCOMPARE(resolveBrightness(ThemeMode::system, Brightness::light), Brightness::light);
    }

    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 = no preference
        // The portal sends an unsigned number: 1 is dark, 2 is light, and 0 or an unknown number
        // such as 7 leaves the choice open.
        QTest::newRow("prefer dark") << QVariant::fromValue(1u) << int(Brightness::dark);
        QTest::newRow("prefer light") << QVariant::fromValue(2u) << int(Brightness::light);
        QTest::newRow("no preference") << QVariant::fromValue(0u) << -1;
        QTest::newRow("out of range") << QVariant::fromValue(7u) << -1;
        // The number sits inside two D-Bus variants, so unwrapping must go on until a plain value
        // is reached; stopping after one layer would give no preference.
        QTest::newRow("variant in variant")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))))
            << int(Brightness::dark);
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << -1;
    }
    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const auto b = PortalColorScheme::fromPortalValue(value);
        QCOMPARE(b ? int(*b) : -1, expected);
    }

    void themesHoldTheirColours() {
        const ThemeData light = AppTheme::light(), dark = AppTheme::dark();
        QCOMPARE(light.colors.primary.rgba(), kAccent);
        QCOMPARE(dark.colors.primary.rgba(), kAccent);
        QCOMPARE(light.pageBackground.rgba(), 0xFFF7F7F7u);
        QCOMPARE(dark.pageBackground.rgba(), 0xFF000000u);
        QCOMPARE(dark.colors.primaryContainer.rgba(), 0xFF1478D6u);
        // The message bar is dark in both themes.
        QCOMPARE(light.snackBar.background.rgba(), 0xFF0D0D0Du);
        QCOMPARE(dark.snackBar.background.rgba(), 0xFF0D0D0Du);
        QCOMPARE(light.text.bodySmall.color.rgba(), kGrey);
        QCOMPARE(dark.text.bodyLarge.color, QColor(Qt::white));
        QCOMPARE(light.text.bodyLarge.color, QColor(Qt::black));
    }

    void fontsUsePixelSizesOfTheCjkFamily() {
        const QFont f = AppTheme::light().text.headlineLarge.font();
        // A font sized in points reports -1 here, so this also shows that the size was set in
        // pixels.
        QCOMPARE(f.pixelSize(), 34);
        // The order matters: the text family is tried first and the emoji family fills in the
        // characters it lacks.
        QCOMPARE(f.families().value(0), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(f.families().value(1), QStringLiteral("Noto Color Emoji"));
    }

    void applyingAThemeSetsTheApplicationPalette() {
        // Dark comes first and light second, so the flag and the palette are seen to change in
        // both directions.
        AppTheme::apply(AppTheme::dark());
        QVERIFY(AppTheme::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFF000000u);
        AppTheme::apply(AppTheme::light());
        QVERIFY(!AppTheme::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF7F7F7u);
    }
};

LIRUNE_TEST_MAIN(ThemeTest)
#include "theme_test.moc"
