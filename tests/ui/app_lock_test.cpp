// The app lock: with the signed-in user's lock on, the window is covered at
// start, after the auto-lock delay without input and, with "立即", when the
// window is left; nothing behind the cover takes input until the passcode or
// a fingerprint unlocks it. Against the test backend with alice signed in.
#include "core/services/api/auth_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_theme.h"
#include "features/settings/services/app_lock_controller.h"
#include "features/settings/utils/security_rules.h"
#include "features/settings/widgets/app_lock_screen.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "ui/privacy_rig.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace lirune;
using platform::BiometricOutcome;

namespace {

const QString kPasscode = QStringLiteral("135790");

struct LockRig : test::PrivacyRig {
    std::unique_ptr<QWidget> window;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    AppLockController *lock = nullptr;

    struct Setup {
        bool appLock = true;
        bool verifier = true;
        QString autoLock = QStringLiteral("立即");
        bool biometric = false;
    };

    // Alice's stored choices, then the window with the lock watching it.
    bool open(const Setup &setup) {
        if (!start([&](test::PrivacyRig &) {
                Preferences &prefs = Preferences::instance();
                prefs.setBool(QStringLiteral("privacy_app_lock"), setup.appLock);
                prefs.setString(QStringLiteral("privacy_auto_lock"), setup.autoLock);
                prefs.setBool(QStringLiteral("privacy_biometric"), setup.biometric);
                if (setup.verifier)
                    prefs.setString(QString::fromLatin1(security_rules::kAppLockVerifierKey),
                                    security_rules::makeVerifier(kPasscode, 1000));
            }))
            return false;
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        button = new QPushButton(QStringLiteral("behind"), window.get());
        button->setGeometry(20, 20, 200, 40);
        field = new QLineEdit(window.get());
        field->setGeometry(20, 80, 200, 40);
        new ui::OverlayHost(window.get());
        window->show();
        field->setFocus();
        lock = new AppLockController(c(), window.get());
        settle();
        return true;
    }
    ~LockRig() {
        delete lock;
        window.reset();
    }
    AppLockScreen *screen() { return lock->screen(); }
    // Types the passcode into the lock screen and waits for the check.
    bool enter(const QString &passcode) {
        QTest::keyClicks(screen()->passcodeField(), passcode);
        return waitFor([&] { return !lock->isLocked() || !screen()->errorText().isEmpty(); });
    }
    void advance(qint64 ms) {
        rig.sched->advance(ms);
        settle();
    }
};

} // namespace

class AppLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    // A resumed session is covered at once when the lock is on and a
    // passcode is stored; otherwise nothing covers the window.
    void locksAtStart_data() {
        QTest::addColumn<bool>("appLock");
        QTest::addColumn<bool>("verifier");
        QTest::addColumn<bool>("locked");
        QTest::newRow("on") << true << true << true;
        QTest::newRow("off") << false << true << false;
        QTest::newRow("on without a passcode") << true << false << false;
    }
    void locksAtStart() {
        QFETCH(bool, appLock);
        QFETCH(bool, verifier);
        QFETCH(bool, locked);
        LockRig r;
        QVERIFY(r.open({.appLock = appLock, .verifier = verifier}));
        QCOMPARE(r.lock->isLocked(), locked);
        QCOMPARE(r.button->isEnabled(), !locked);
    }

    // While locked the cover hides the whole window and nothing behind it
    // takes a click or a key; light and dark.
    void nothingBehindReachable_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void nothingBehindReachable() {
        QFETCH(bool, dark);
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        struct LightAgain {
            ~LightAgain() { theme::AppTheme::apply(theme::AppTheme::light()); }
        } lightAgain;
        LockRig r;
        QVERIFY(r.open({}));
        QVERIFY(r.lock->isLocked());
        AppLockScreen *screen = r.screen();
        QCOMPARE(screen->geometry(), r.window->rect());
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->titleText(), QStringLiteral("Lirune 已锁定"));
        QSignalSpy clicked(r.button, &QPushButton::clicked);
        QTest::mouseClick(r.window->windowHandle(), Qt::LeftButton, {}, r.button->geometry().center());
        QTest::mouseClick(r.button, Qt::LeftButton);
        QTest::keyClicks(r.field, QStringLiteral("abc"));
        r.settle();
        QCOMPARE(clicked.count(), 0);
        QVERIFY(r.field->text().isEmpty());
        // The cover paints over everything: no pixel of the button shows.
        const QImage shot = r.window->grab().toImage();
        QCOMPARE(shot.pixelColor(r.button->geometry().center()), shot.pixelColor(QPoint(5, 5)));
        QVERIFY(!test::saveGrab(r.window.get(), dark ? QStringLiteral("app_lock_dark") : QStringLiteral("app_lock_light"))
                     .isEmpty());
    }

    // A wrong passcode keeps the lock with a message and an empty field; the
    // right one removes the cover and gives the window back.
    void passcode_data() {
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("wrong") << "246802" << false;
        QTest::newRow("right") << "135790" << true;
    }
    void passcode() {
        QFETCH(QString, passcode);
        QFETCH(bool, unlocks);
        LockRig r;
        QVERIFY(r.open({}));
        QVERIFY(r.enter(passcode));
        QCOMPARE(!r.lock->isLocked(), unlocks);
        if (!unlocks) {
            QCOMPARE(r.screen()->errorText(), QStringLiteral("密码错误，请重试"));
            QVERIFY(r.screen()->passcodeField()->text().isEmpty());
            return;
        }
        QVERIFY(r.button->isEnabled());
        QSignalSpy clicked(r.button, &QPushButton::clicked);
        QTest::mouseClick(r.window->windowHandle(), Qt::LeftButton, {}, r.button->geometry().center());
        QCOMPARE(clicked.count(), 1);
    }

    // With biometric unlock on, the reader is asked at once: a match
    // unlocks, a cancel keeps the lock quietly, a failure says so. With it
    // off the reader is never asked.
    void biometric_data() {
        QTest::addColumn<bool>("biometric");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<QString>("error");
        QTest::newRow("verified") << true << int(BiometricOutcome::verified) << true << "";
        QTest::newRow("not verified") << true << int(BiometricOutcome::notVerified) << false << "";
        QTest::newRow("error") << true << int(BiometricOutcome::error) << false << "生物识别验证失败";
        QTest::newRow("off") << false << int(BiometricOutcome::verified) << false << "";
    }
    void biometric() {
        QFETCH(bool, biometric);
        QFETCH(int, outcome);
        QFETCH(bool, unlocks);
        QFETCH(QString, error);
        LockRig r;
        r.biometrics->outcome = BiometricOutcome(outcome);
        QVERIFY(r.open({.biometric = biometric}));
        r.settle();
        QCOMPARE(!r.lock->isLocked(), unlocks);
        QCOMPARE(r.biometrics->reasons,
                 biometric ? QStringList{QStringLiteral("验证身份以解锁 Lirune")} : QStringList{});
        if (!unlocks) {
            QCOMPARE(r.screen()->errorText(), error);
            QCOMPARE(r.screen()->biometricButton()->isVisibleTo(r.screen()), biometric);
        }
    }

    // After the delay without input the window locks; any input starts the
    // delay again.
    void autoLockDelay() {
        LockRig r;
        QVERIFY(r.open({.autoLock = QStringLiteral("1 分钟")}));
        QVERIFY(r.enter(kPasscode));
        QVERIFY(!r.lock->isLocked());
        r.advance(59'000);
        QVERIFY(!r.lock->isLocked());
        QTest::keyClick(r.field, Qt::Key_A);
        r.advance(59'000);
        QVERIFY(!r.lock->isLocked());
        r.advance(2'000);
        QVERIFY(r.lock->isLocked());
    }

    // "立即" locks as soon as the window is left (deactivated, hidden or
    // minimised); a delay other than "立即" does not.
    void leavingTheWindow_data() {
        QTest::addColumn<QString>("autoLock");
        QTest::addColumn<int>("how"); // 0 deactivate, 1 hide, 2 minimise
        QTest::addColumn<bool>("locked");
        QTest::newRow("立即, focus lost") << "立即" << 0 << true;
        QTest::newRow("立即, hidden") << "立即" << 1 << true;
        QTest::newRow("立即, minimised") << "立即" << 2 << true;
        QTest::newRow("1 分钟, focus lost") << "1 分钟" << 0 << false;
    }
    void leavingTheWindow() {
        QFETCH(QString, autoLock);
        QFETCH(int, how);
        QFETCH(bool, locked);
        LockRig r;
        QVERIFY(r.open({.autoLock = autoLock}));
        QVERIFY(r.enter(kPasscode));
        QVERIFY(!r.lock->isLocked());
        if (how == 0) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(r.window.get(), &deactivate);
        } else if (how == 1) {
            r.window->hide();
        } else {
            r.window->showMinimized();
        }
        r.settle();
        QCOMPARE(r.lock->isLocked(), locked);
    }

    // Signing out removes the cover: the sign-in page has nothing to hide.
    void signOutUnlocks() {
        LockRig r;
        QVERIFY(r.open({}));
        QVERIFY(r.lock->isLocked());
        auto auth = r.c().read(authServiceProvider);
        (void)auth->logout();
        QVERIFY(r.waitFor([&] { return auth->state().status == AuthStatus::unauthenticated; }));
        QVERIFY(!r.lock->isLocked());
        QVERIFY(r.button->isEnabled());
    }
};

LIRUNE_TEST_MAIN(AppLockTest)
#include "app_lock_test.moc"
