/*
 * Tests the two-step registration page against a test server in the same process: the account step
 * with name and passwords, then the profile step with nickname, avatar and agreement. Debounce and
 * animations run on a fake clock that tests advance by hand, while requests take real time and are
 * awaited with the QTRY macros. A name check therefore needs both, first an advance of the clock
 * and then a wait for the answer. The tests cover validation order, late and failed checks, the
 * requests as sent, and how the page is drawn.
 */
#include "auth_ui_fixture.h"
#include "features/auth/pages/register_page.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/auth_text_field.h"
#include "features/auth/widgets/error_line.h"
#include "features/auth/widgets/loading_button.h"
#include "server/json.h"
#include "shared/widgets/auth_desktop_layout.h"
#include "shared/widgets/image_file_picker.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QPainter>
#include <QToolButton>
#include <QImage>
#include <QMovie>

using namespace lirune;
using UsernameStatus = RegisterPage::UsernameStatus;

namespace {

void type(QLineEdit *field, const QString &text) { test::typeInto(field, text); }

// Wraps data as a successful server answer, with code 0 and an empty message, for tests that
// replace the server's own reply.
QByteArray envelope(const Json &data) { return QByteArray::fromStdString(Json{{"code", 0}, {"message", ""}, {"data", data}}.dump()); }

// Opens the register page and carries it through the account step. reg is a plain pointer to the
// page, so do not use it once the page has been left.
struct RegisterFixture : test::AuthUi {
    RegisterPage *reg = nullptr;
    bool open() {
        if (!start()) return false;
        // Created before the page opens, so the server's real check reports taken_name as used
        // without a prepared answer.
        be.server.createUser(QStringLiteral("taken_name"), QStringLiteral("secret123"));
        router->go(QStringLiteral("/register"));
        settle();
        reg = page<RegisterPage>();
        return reg != nullptr;
    }
    int checks() const { return be.server.requestCount(QStringLiteral("/auth/check-username")); }
    // Types a name and lets the debounced check run and answer.
    void typeName(const QString &name) {
        type(reg->usernameField(), name);
        // Read after typing but before the clock moves. The debounce cannot fire until the
        // advance, so the count is still the old one and must grow by exactly one.
        const int before = checks();
        clock.advance(RegisterPage::kDebounceMs);
        // A name below the minimum length sends nothing, so waiting for a request would run into
        // the timeout.
        if (name.size() >= RegisterPage::kUsernameMinLength) QTRY_COMPARE(checks(), before + 1);
        QTRY_VERIFY(!reg->isCheckingUsername());
    }
    void next() { QTest::mouseClick(reg->nextButton(), Qt::LeftButton); }
    // Fills the account step with valid values and presses next. It has to start on the account
    // step, and it ends on the profile step only if the name is free.
    void toProfile(const QString &name = QStringLiteral("new_user")) {
        typeName(name);
        type(reg->passwordField(), QStringLiteral("secret123"));
        type(reg->confirmField(), QStringLiteral("secret123"));
        next();
    }
    void tickAgreement() {
        AgreementRow *row = reg->agreementRow();
        // Aims at the centre of the check box itself, since a click elsewhere in the row need not
        // toggle it.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->checkBoxRect().center());
    }
};

} // namespace

class RegisterPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ImageFilePicker::setPickerForTests({}); }

    // Every hint of the account step is shown whole, also the long rule of
    // the user name in a narrow window: the hint on screen is as wide as the
    // whole text set at the size the field uses (an ellipsis would make it
    // shorter), it starts where typed text starts, and it stays readable.
    void hintsAreShownWhole_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("field");
        for (int w : {1200, 800}) {
            // Two widths and three fields make six rows, named like "800 usernameField". The field
            // name is also the object name used to find the widget.
            for (const char *field : {"usernameField", "passwordField", "confirmPasswordField"})
                QTest::addRow("%d %s", w, field) << w << QString::fromLatin1(field);
        }
    }
    void hintsAreShownWhole() {
        QFETCH(int, windowWidth);
        QFETCH(QString, field);
        RegisterFixture f;
        // Starts the rig itself and not through open(), because the window width has to be set at
        // the start.
        QVERIFY(f.start(QSize(windowWidth, 700)));
        f.router->go(QStringLiteral("/register"));
        f.settle();
        f.reg = f.page<RegisterPage>();
        QVERIFY(f.reg);
        auto *edit = f.reg->findChild<AuthTextField *>(field);
        QVERIFY(edit && edit->text().isEmpty());
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("register_account_step_%1").arg(windowWidth)).isEmpty());
        const QImage shown = edit->grab().toImage();
        // In an empty field the cursor stands where typed text would begin, which gives the start
        // position without knowing the field's margins.
        const int textStart = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The right end of the usable area is 8 px inside the field, or the left edge of the
        // nearest visible button after the text start if that comes first. Icons further right
        // must not count as ink.
        int limit = edit->width() - 8;
        for (const QToolButton *b : edit->findChildren<QToolButton *>())
            if (b->isVisible() && b->x() > textStart) limit = std::min(limit, b->x());
        // Sampled 4 px before the text start at half height, where only the field's background
        // shows. Ink is measured as the difference from this colour.
        const QColor fill = shown.pixelColor(textStart - 4, shown.height() / 2);
        // The columns that carry ink between the text start and the trailing buttons.
        const auto ink = [&](const QImage &img) {
            // Returns the first and last column holding ink, or -1 for both if there is none.
            int lo = -1, hi = -1;
            // The scan begins 2 px before the text start, so a glyph edge that reaches slightly to
            // the left is still found. The top and bottom 4 rows are left out to keep the field's
            // border from counting.
            for (int x = textStart - 2; x < limit; ++x) {
                for (int y = 4; y < img.height() - 4; ++y) {
                    const QColor c = img.pixelColor(x, y);
                    // The differences of the three channels are added up. A pixel 30 off in each
                    // gives 90 and is still background, 31 in each gives 93 and is ink, so faint
                    // smoothing at glyph edges is ignored.
                    if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                            std::abs(c.blue() - fill.blue()) > 90) {
                        if (lo < 0) lo = x;
                        hi = x;
                        break;
                    }
                }
            }
            return std::pair{lo, hi};
        };
        const auto [shownLo, shownHi] = ink(shown);
        QVERIFY2(shownLo >= 0, "no hint on screen");
        QVERIFY(edit->placeholderPixelSize() >= 11);
        // The reference has the same size and background as the grabbed field, so both pictures
        // can be measured with the same scan.
        QImage whole(shown.size(), QImage::Format_ARGB32);
        whole.fill(fill);
        {
            QPainter p(&whole);
            QFont font = edit->font();
            font.setPixelSize(edit->placeholderPixelSize());
            p.setFont(font);
            p.setPen(Qt::black);
            // The baseline at half height need not match the field's own, because only columns are
            // compared.
            p.drawText(QPointF(textStart, shown.height() / 2.0), edit->placeholderText());
        }
        const auto [wholeLo, wholeHi] = ink(whole);
        // The scan stops at limit. A reference that reached it would itself be cut off, and two
        // cut texts could then agree in width without the hint being whole.
        QVERIFY2(wholeHi < limit - 1, "the whole hint does not fit its field");
        // Compares widths and not end positions, with 2 px of room for rounding and smoothing.
        QVERIFY2(std::abs((shownHi - shownLo) - (wholeHi - wholeLo)) <= 2,
                 qPrintable(QStringLiteral("hint on screen %1 px wide, whole hint %2 px")
                                .arg(shownHi - shownLo)
                                .arg(wholeHi - wholeLo)));
        // Typed text (shown, not masked) starts where the hint started.
        edit->setObscured(false);
        // The field holds text from here on, so the hint is gone and the ink belongs to the typed
        // letters. The 3 px of room allow for a different first glyph.
        QTest::keyClicks(edit, QStringLiteral("Wabc"));
        f.settle();
        QVERIFY(std::abs(ink(edit->grab().toImage()).first - shownLo) <= 3);
    }

    // Each row breaks one rule and leaves the earlier ones satisfied, so the expected text shows
    // which check comes first. In the "no password" row both password fields are empty, and the
    // missing password is reported, not a mismatch.
    void accountStepValidation_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("availability"); // the server's check answer (empty: the real one)
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error"); // empty: goes on to the profile step
        const auto b = [](const Json &j) { return envelope(j); };
        QTest::newRow("no name") << "" << QByteArray() << "secret123" << "secret123" << "请输入用户名";
        QTest::newRow("four characters") << "abcd" << QByteArray() << "secret123" << "secret123" << "用户名至少5位";
        QTest::newRow("taken, server's text") << "taken_name" << QByteArray() << "secret123" << "secret123"
                                              << "该用户名已被使用";
        // The server's own wording wins when it sends one. The next row leaves the message out and
        // expects the page's default text.
        QTest::newRow("taken, other text") << "other_name" << b({{"available", false}, {"message", "此用户名已保留"}})
                                           << "secret123" << "secret123" << "此用户名已保留";
        QTest::newRow("taken, no text") << "other_name" << b({{"available", false}}) << "secret123" << "secret123"
                                        << "该用户名已被使用";
        QTest::newRow("no password") << "free_name" << QByteArray() << "" << "" << "请输入密码";
        QTest::newRow("short password") << "free_name" << QByteArray() << "12345" << "12345" << "密码至少6位";
        QTest::newRow("confirmation differs in case") << "free_name" << QByteArray() << "Secret123" << "secret123"
                                                      << "两次输入的密码不一致";
        // The answer arrives with HTTP status 200 but code 500, so the name's status stays
        // unknown. Unknown does not block the step; only a definite "taken" does.
        QTest::newRow("failed check does not hold back") << "free_name" << QByteArray("{\"code\":500}") << "secret123"
                                                         << "secret123" << "";
        QTest::newRow("all good") << "free_name" << QByteArray() << "secret123" << "secret123" << "";
    }
    void accountStepValidation() {
        QFETCH(QString, user);
        QFETCH(QByteArray, availability);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        RegisterFixture f;
        QVERIFY(f.open());
        // Has to be queued before the name is typed, because typeName() already triggers the check
        // that consumes it.
        if (!availability.isEmpty())
            f.be.server.failNext("POST", QStringLiteral("/auth/check-username"), 200, availability);
        f.typeName(user);
        type(f.reg->passwordField(), password);
        type(f.reg->confirmField(), confirm);
        f.next();
        // Success has to clear the way completely: the step changes and no error text remains.
        if (error.isEmpty()) {
            QCOMPARE(f.reg->currentStep(), 1);
            QVERIFY(!f.reg->errorMessage());
        } else {
            QCOMPARE(f.reg->currentStep(), 0);
            QCOMPARE(f.reg->errorMessage(), std::optional<QString>(error));
            // One refused press gives exactly one heavy vibration.
            QCOMPARE(HapticFeedback::count(HapticFeedback::heavyImpact), 1);
        }
    }

    void pressingNextWhileACheckRuns() {
        RegisterFixture f;
        QVERIFY(f.open());
        // The delay is in real time. Advancing the fake clock sends the request at once, and its
        // answer then stays out long enough to press next in between.
        f.be.server.delayNext("POST", QStringLiteral("/auth/check-username"), 400);
        type(f.reg->usernameField(), QStringLiteral("free_name"));
        type(f.reg->passwordField(), QStringLiteral("secret123"));
        type(f.reg->confirmField(), QStringLiteral("secret123"));
        f.clock.advance(RegisterPage::kDebounceMs);
        QVERIFY(f.reg->isCheckingUsername());
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::checking);
        f.next();
        // A running check holds the step back, unlike a failed one. The page does not move on by
        // itself when the answer comes; only the status changes.
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("正在检查用户名可用性...")));
        QTRY_COMPARE(f.reg->usernameStatus(), UsernameStatus::available);
    }

    // 4 characters never ask; 5 ask 500 ms after the last change.
    void availabilityCheckIsDebounced() {
        RegisterFixture f;
        QVERIFY(f.open());
        type(f.reg->usernameField(), QStringLiteral("abcd"));
        // Ten times the debounce, so a check for four characters would certainly have been sent.
        // The short real wait gives such a request time to reach the server.
        f.clock.advance(5000);
        QTest::qWait(30);
        QCOMPARE(f.checks(), 0);
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::none);

        // The fifth character starts the wait. The sixth comes at 499 ms and starts it again, so
        // 998 ms pass in all without a request, and the next millisecond sends it.
        QTest::keyClicks(f.reg->usernameField(), QStringLiteral("e"));
        f.clock.advance(RegisterPage::kDebounceMs - 1);
        QTest::keyClicks(f.reg->usernameField(), QStringLiteral("f")); // restarts the wait
        f.clock.advance(RegisterPage::kDebounceMs - 1);
        QTest::qWait(30);
        QCOMPARE(f.checks(), 0);
        f.clock.advance(1);
        QTRY_COMPARE(f.checks(), 1);
        const auto sent = f.be.server.lastRequest(QStringLiteral("/auth/check-username"));
        // The one request carries the final text. The intermediate abcde is never asked about.
        QCOMPARE(QString::fromUtf8(sent->body), QStringLiteral("{\"username\":\"abcdef\"}"));
        QTRY_COMPARE(f.reg->usernameStatus(), UsernameStatus::available);
        QCOMPARE(f.reg->usernameAvailable(), std::optional<bool>(true));

        // Deleting below 5 characters forgets the answer and asks nothing.
        QTest::keyClick(f.reg->usernameField(), Qt::Key_Backspace);
        // The first backspace leaves five characters, which starts a new wait. The second leaves
        // four and must cancel it, or the advance below would send a second request.
        QTest::keyClick(f.reg->usernameField(), Qt::Key_Backspace);
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::none);
        QVERIFY(!f.reg->usernameAvailable());
        f.clock.advance(2000);
        QTest::qWait(30);
        QCOMPARE(f.checks(), 1);
    }

    // The answer about a name the field no longer holds is not applied: a
    // late "taken" for "taken_name" cannot block the free name typed since.
    void staleAvailabilityAnswerIsIgnored() {
        RegisterFixture f;
        QVERIFY(f.open());
        f.be.server.delayNext("POST", QStringLiteral("/auth/check-username"), 400);
        type(f.reg->usernameField(), QStringLiteral("taken_name"));
        f.clock.advance(RegisterPage::kDebounceMs);
        // The request has to be at the server before the name changes. Otherwise the new character
        // would only restart the debounce, and there would be no late answer to ignore.
        QTRY_COMPARE(f.checks(), 1);
        QTest::keyClicks(f.reg->usernameField(), QStringLiteral("2")); // "taken_name2" is free
        // The old check no longer applies, and the new one has not started because the fake clock
        // stands still.
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::none);
        // Longer than the 400 ms delay, so the answer about taken_name has certainly come in
        // before the status is looked at.
        QTest::qWait(600); // the late answer arrives
        QVERIFY(!f.reg->usernameAvailable());
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::none);
        type(f.reg->passwordField(), QStringLiteral("secret123"));
        type(f.reg->confirmField(), QStringLiteral("secret123"));
        f.next();
        // The new name was never checked, and an unchecked name does not hold the step back.
        QCOMPARE(f.reg->currentStep(), 1);
        QVERIFY(!f.reg->errorMessage());
    }

    void userNameKeepsOnlyAllowedCharacters() {
        RegisterFixture f;
        QVERIFY(f.open());
        // Letters, digits and the underscore stay. The hyphen, the blank and the point are dropped
        // one by one while the characters after them are still accepted, so the text is not cut at
        // the first bad one.
        QTest::keyClicks(f.reg->usernameField(), QStringLiteral("ab-c d_1.x"));
        QCOMPARE(f.reg->usernameField()->text(), QStringLiteral("abcd_1x"));
        // 21 characters are typed and the last one is refused.
        type(f.reg->passwordField(), QStringLiteral("123456789012345678901"));
        QCOMPARE(f.reg->passwordField()->text().size(), 20);
    }

    void goingBackKeepsTheFields() {
        RegisterFixture f;
        QVERIFY(f.open());
        f.toProfile();
        QCOMPARE(f.reg->currentStep(), 1);
        type(f.reg->nicknameField(), QStringLiteral("Newbie"));
        // The same button has two meanings: on the profile step it returns to the account step,
        // and on the account step it leaves for the login page, as the second click below shows.
        f.reg->layoutFrame()->findChild<QAbstractButton *>(QStringLiteral("authBackButton"))->click();
        QCOMPARE(f.reg->currentStep(), 0);
        QCOMPARE(f.reg->usernameField()->text(), QStringLiteral("new_user"));
        QCOMPARE(f.reg->passwordField()->text(), QStringLiteral("secret123"));
        QCOMPARE(f.reg->confirmField()->text(), QStringLiteral("secret123"));
        QCOMPARE(f.reg->nicknameField()->text(), QStringLiteral("Newbie"));
        QCOMPARE(f.reg->usernameStatus(), UsernameStatus::available); // the last known status
        QCOMPARE(HapticFeedback::count(HapticFeedback::selectionClick), 1);
        f.reg->layoutFrame()->findChild<QAbstractButton *>(QStringLiteral("authBackButton"))->click();
        f.settle();
        QCOMPARE(f.location(), QStringLiteral("/login"));
    }

    void profileStepValidation() {
        RegisterFixture f;
        QVERIFY(f.open());
        f.toProfile();
        // Nickname and agreement are both missing here, and the agreement is reported first.
        QTest::mouseClick(f.reg->registerButton(), Qt::LeftButton);
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("请先阅读并同意用户协议和隐私政策")));
        f.tickAgreement();
        QTest::mouseClick(f.reg->registerButton(), Qt::LeftButton);
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("请输入昵称")));
        // Gives a wrongly sent request time to arrive before the count is compared with zero.
        QTest::qWait(30);
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/auth/register")), 0);
        // Blanks pass the empty test and go to the server as typed; its refusal is shown.
        type(f.reg->nicknameField(), QStringLiteral("  "));
        QTest::mouseClick(f.reg->registerButton(), Qt::LeftButton);
        // The count rises when the request arrives, before the page has its answer, so the end of
        // loading is awaited separately before the error is read.
        QTRY_COMPARE(f.be.server.requestCount(QStringLiteral("/auth/register")), 1);
        QTRY_VERIFY(!f.reg->isLoading());
        QCOMPARE(QString::fromUtf8(f.be.server.lastRequest(QStringLiteral("/auth/register"))->body)
                     .contains(QStringLiteral("\"nickname\":\"  \"")), true);
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("昵称需为1-50个字符")));
    }

    // Everything is sent as typed (blanks around the nickname included); the new
    // account is signed in and lands home; the picked avatar is uploaded and
    // set on the profile.
    void registersUploadsTheAvatarAndGoesHome() {
        RegisterFixture f;
        QVERIFY(f.open());
        // A real image file is needed, since the page reads and uploads what the picker returns.
        const QString picture = QDir::temp().filePath(QStringLiteral("register_avatar_test.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        // The picker answers at once with this path, so no system dialog opens during the test.
        ImageFilePicker::setPickerForTests([picture](QWidget *) {
            Completer<std::optional<QString>> c;
            c.complete(picture);
            return c.future();
        });
        f.toProfile(QStringLiteral("fresh_one"));
        type(f.reg->nicknameField(), QStringLiteral(" Zoe "));
        QTest::mouseClick(f.reg->avatarPicker(), Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(f.reg->avatarPath(), std::optional<QString>(picture));
        f.tickAgreement();
        QTest::mouseClick(f.reg->registerButton(), Qt::LeftButton);
        // Checked right after the click, before the event loop can deliver an answer, so the page
        // must enter its loading state within the click itself.
        QVERIFY(f.reg->isLoading());
        QTRY_COMPARE(f.location(), QStringLiteral("/home"));
        const auto sent = f.be.server.lastRequest(QStringLiteral("/auth/register"));
        const Json body = Json::parse(sent->body.toStdString());
        QCOMPARE(body["username"], Json("fresh_one"));
        QCOMPARE(body["password"], Json("secret123"));
        QCOMPARE(body["nickname"], Json(" Zoe "));
        QCOMPARE(body["device_type"], Json("macos"));
        // The profile is fetched again after the upload and the update. Waiting for this last
        // request is what lets the upload and the PUT be checked below without waiting.
        QTRY_COMPARE(f.be.server.requestCount(QStringLiteral("/user/me"), "GET"), 1);
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/upload/avatar")), 1);
        const auto put = f.be.server.lastRequest(QStringLiteral("/user/me"), "PUT");
        QVERIFY(put);
        QVERIFY(QString::fromUtf8(put->body).contains(QStringLiteral("/uploads/")));
        // Each part is tested before it is dereferenced, because the signed-in state can exist
        // before the user or the avatar is filled in.
        QTRY_VERIFY(f.auth().state().user && f.auth().state().user->avatar && !f.auth().state().user->avatar->isEmpty());
        QCOMPARE(f.auth().state().status, AuthStatus::authenticated);
        QVERIFY(QFile::exists(picture)); // the user's own picture is never removed
        QFile::remove(picture);
    }

    void refusedRegistrationShowsTheServersText() {
        RegisterFixture f;
        QVERIFY(f.open());
        f.toProfile(QStringLiteral("late_taker"));
        // toProfile() has already waited for the check to report the name free, so creating the
        // account here leaves the page with an outdated answer.
        f.be.server.createUser(QStringLiteral("late_taker")); // taken between the check and the registration
        type(f.reg->nicknameField(), QStringLiteral("Late"));
        f.tickAgreement();
        QTest::mouseClick(f.reg->registerButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.reg->isLoading());
        // The error concerns the name, yet the page stays on the profile step and shows it there.
        QCOMPARE(f.reg->currentStep(), 1);
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("该用户名已被使用")));
        QCOMPARE(f.location(), QStringLiteral("/register"));
    }

    void placeholderAvatarFollowsTheNickname() {
        RegisterFixture f;
        QVERIFY(f.open());
        f.toProfile();
        QWidget *picker = f.reg->avatarPicker();
        QVERIFY(picker->isVisible());
        // The entrance has to be over before the first picture. Otherwise the two pictures could
        // differ through the animation alone, and the test would prove nothing about the nickname.
        f.clock.advance(400); // its entrance
        const QImage empty = picker->grab().toImage();
        type(f.reg->nicknameField(), QStringLiteral("zoe"));
        QVERIFY(picker->grab().toImage() != empty);
    }

    void winkPlaysOnlyOnTheAccountStep() {
        RegisterFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.reg->winkMovie()->state(), QMovie::Running);
        f.toProfile();
        // Accepts a paused movie as well as a stopped one; it only must not keep running on a step
        // where it is not shown.
        QVERIFY(f.reg->winkMovie()->state() != QMovie::Running);
    }

    // An error under the form takes the room the form keeps for it: the
    // fields and the button stay where they were when it appears and goes.
    void errorLineMovesNothing() {
        RegisterFixture f;
        QVERIFY(f.open());
        QWidget *window = f.reg->window();
        // Positions are mapped to the window, so a shift of a parent layout shows up as well as a
        // move of the widget itself.
        const auto at = [&](QWidget *w) { return w->mapTo(window, QPoint()); };
        const QPoint field = at(f.reg->usernameField()), button = at(f.reg->nextButton());
        f.next(); // nothing typed
        QCOMPARE(f.reg->errorMessage(), std::optional<QString>(QStringLiteral("请输入用户名")));
        // Goes past the end of the animation, so the layout is compared at rest with the error
        // fully shown.
        f.clock.advance(ErrorLine::kAnimationMs + 50);
        f.settle();
        QCOMPARE(at(f.reg->usernameField()), field);
        QCOMPARE(at(f.reg->nextButton()), button);
        // Typing a single character removes the error, although the name is still too short. The
        // next verdict comes with the next press.
        type(f.reg->usernameField(), QStringLiteral("a"));
        QVERIFY(!f.reg->errorMessage());
        f.clock.advance(ErrorLine::kAnimationMs + 50);
        f.settle();
        QCOMPARE(at(f.reg->nextButton()), button);
    }
};

LIRUNE_TEST_MAIN(RegisterPageTest)
#include "register_page_test.moc"
