/*
 * Lets the user sign in by password or by QR code, in one page that swaps two boxes under a shared
 * toggle. _setQrMode does the swap, moving the single agreement row into the visible box and
 * creating or deleting the QR panel. _agreedToTerms, fed by that row, gates both ways in:
 * _toggleMode tests it before QR mode and _login passes it to the validation. _login then locks
 * the button, awaits the device data and the request, and either goes to /home or shows the error.
 * Texts and colours are set apart from construction, by retranslate and applyTheme.
 */
#include "features/auth/pages/login_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/services/api/auth_service.h"
#include "core/services/device_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/pages/agreement_page.h"
#include "features/auth/utils/auth_validation.h"
#include "features/auth/utils/mounted.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/auth_text_field.h"
#include "features/auth/widgets/error_line.h"
#include "features/auth/widgets/loading_button.h"
#include "features/auth/widgets/mode_toggle_chip.h"
#include "features/auth/widgets/qr_login_panel.h"
#include "shared/widgets/auth_desktop_layout.h"
#include "shared/widgets/haptic_feedback.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

QString greyCss() { return QStringLiteral("color:%1;background:transparent;").arg(QColor::fromRgba(theme::kGrey).name()); }

} // namespace

LoginPage::LoginPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _layout = new AuthDesktopLayout(this);
    root->addWidget(_layout);

    // The mode content with the toggle over its top right corner.
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("loginContent"));
    auto *stack = new QVBoxLayout(_content);
    stack->setContentsMargins(24, 8, 24, 16);
    stack->setSpacing(0);
    // A child of _content and not of either mode's box, so it stays visible when the boxes are
    // swapped.
    _toggle = new ModeToggleChip(_content);
    QObject::connect(_toggle, &QAbstractButton::clicked, this, [this] { _toggleMode(); });
    auto *toggleRow = new QHBoxLayout;
    toggleRow->addStretch(1);
    toggleRow->addWidget(_toggle);
    stack->addLayout(toggleRow);
    stack->addSpacing(10);

    // Password mode.
    _passwordBox = new QWidget(_content);
    _passwordBox->setObjectName(QStringLiteral("passwordMode"));
    auto *col = new QVBoxLayout(_passwordBox);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _title = new QLabel(_passwordBox);
    _title->setObjectName(QStringLiteral("loginTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(theme::appFont(32, QFont::Bold));
    _subtitle = new QLabel(_passwordBox);
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setFont(theme::appFont(15));
    col->addWidget(_title);
    col->addSpacing(8);
    col->addWidget(_subtitle);
    col->addSpacing(32);

    _username = new AuthTextField(LineIcon::person, _passwordBox);
    _username->setObjectName(QStringLiteral("usernameField"));
    _username->setMaxLength(kUsernameMaxLength);
    _username->setPlainInput();
    _password = new AuthTextField(LineIcon::lock, _passwordBox);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setPasswordField(true);
    // An edit in either field removes the error line, so a message does not outlast the input it
    // was about.
    QObject::connect(_username, &QLineEdit::textChanged, this, [this] { _clearError(); });
    QObject::connect(_password, &QLineEdit::textChanged, this, [this] { _clearError(); });
    col->addWidget(_username);
    col->addSpacing(16);
    col->addWidget(_password);
    _error = new ErrorLine(_passwordBox);
    col->addWidget(_error);
    col->addSpacing(24);
    _loginButton = new LoadingButton(QString(), _passwordBox);
    _loginButton->setObjectName(QStringLiteral("loginButton"));
    QObject::connect(_loginButton, &QPushButton::clicked, this, [this] { _login(); });
    col->addWidget(_loginButton);
    col->addSpacing(24);

    auto *registerRow = new QHBoxLayout;
    registerRow->setSpacing(0);
    _noAccount = new QLabel(_passwordBox);
    _noAccount->setTextFormat(Qt::PlainText);
    _noAccount->setFont(theme::appFont(14));
    _registerButton = new QPushButton(_passwordBox);
    _registerButton->setObjectName(QStringLiteral("registerLink"));
    _registerButton->setFlat(true);
    _registerButton->setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a mouse click does not take the focus away from the text
    // fields.
    _registerButton->setFocusPolicy(Qt::TabFocus);
    _registerButton->setAutoDefault(false);
    QPointer<LoginPage> self(this);
    QObject::connect(_registerButton, &QPushButton::clicked, this, [self] {
        if (!self) return;
        if (router::AppRouter *r = router::AppRouter::of(self)) r->goNamed(QStringLiteral("register"));
    });
    registerRow->addStretch(1);
    registerRow->addWidget(_noAccount);
    registerRow->addWidget(_registerButton);
    registerRow->addStretch(1);
    col->addLayout(registerRow);
    col->addSpacing(8);
    // Kept so that _setQrMode can append the agreement row again. The row is the last item of this
    // column, so appending puts it back in its old place; anything added below it would break
    // that.
    _passwordBottom = col;

    _agreement = new AgreementRow(QString(), _passwordBox);
    _agreement->onToggled = [this](bool on) { _agreedToTerms = on; };
    _agreement->onOpenAgreement = [this](AgreementType type) { _openAgreement(type); };
    col->addWidget(_agreement);

    // QR mode: the panel comes and goes with the mode.
    _qrBox = new QWidget(_content);
    _qrBox->setObjectName(QStringLiteral("qrMode"));
    _qrColumn = new QVBoxLayout(_qrBox);
    _qrColumn->setContentsMargins(0, 0, 0, 0);
    _qrColumn->setSpacing(16);
    _qrBox->hide();

    stack->addWidget(_passwordBox);
    stack->addWidget(_qrBox);

    _layout->setChild(_content);
    _layout->setShowBackButton(false);

    // Each call continues the chain from the widget before it, so the order of the calls matters.
    // The toggle sits at the top of the page but comes last, which lets Tab lead from the name
    // through the password to the button first.
    QWidget::setTabOrder(_username, _password);
    QWidget::setTabOrder(_password, _loginButton);
    QWidget::setTabOrder(_loginButton, _registerButton);
    QWidget::setTabOrder(_registerButton, _agreement);
    QWidget::setTabOrder(_agreement, _toggle);

    if (AppContainer *c = AppContainer::current()) {
        auto language = c->read(i18n::languageProvider);
        // The page is the context of the connection, so a language change after its destruction no
        // longer calls retranslate.
        _languageConnection = QObject::connect(language.get(), &i18n::LanguageNotifier::stateChanged, this,
                                               [this] { retranslate(); });
    }
    // The labels and buttons above were created without text; this call fills them, and it needs
    // all of them to exist.
    retranslate();
    applyTheme();
}

LoginPage::~LoginPage() = default;

i18n::AppLocalizations LoginPage::l10n() const {
    AppContainer *c = AppContainer::current();
    // Without a container there is no language state to read, and the page falls back to
    // Simplified Chinese.
    return i18n::AppLocalizations(c ? c->read(i18n::languageProvider)->state() : i18n::AppLanguage(i18n::AppLanguage::zhCN));
}

bool LoginPage::obscurePassword() const { return _password->isObscured(); }

void LoginPage::retranslate() {
    const i18n::AppLocalizations t = l10n();
    _title->setText(t.appName());
    _subtitle->setText(t.loginToAccount());
    _username->setPlaceholderText(t.usernameLabel());
    _password->setPlaceholderText(t.passwordLabel());
    _loginButton->setLabel(t.login());
    _noAccount->setText(t.get(u"no_account_yet"));
    _registerButton->setText(t.registerNow());
    _agreement->setPrefix(t.agreeTermsPrefix());
    // The chip names the mode a click leads to, not the current one: in QR mode it offers the
    // password login. That is why _setQrMode has to call retranslate after changing _isQrMode.
    if (_isQrMode) _toggle->setContent(LineIcon::password, t.get(u"password_login"));
    else _toggle->setContent(LineIcon::qrCode, t.get(u"qr_login"));
    if (_qrPanel) _qrPanel->retranslate();
}

void LoginPage::applyTheme() {
    const bool dark = theme::AppTheme::isDark();
    _title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(dark ? "#FFFFFF" : "#000000"));
    _subtitle->setStyleSheet(greyCss());
    _noAccount->setStyleSheet(greyCss());
    if (_qrPanel) _qrPanel->setDark(dark);
}

void LoginPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

void LoginPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Takes the focus on the first showing in password mode only; when the page is hidden and
    // shown again, the focus is left alone. A showing in QR mode does not use up the flag.
    if (!_focusedOnce && !_isQrMode) {
        _focusedOnce = true;
        _username->setFocus(Qt::OtherFocusReason);
    }
}

void LoginPage::_showError(const std::optional<QString> &message) {
    _errorMessage = message;
    _error->setMessage(message);
    // Runs on every call, so a repeated failure with the same text is still felt.
    HapticFeedback::heavy();
}

void LoginPage::_clearError() {
    // Called on every change of text; mostly there is no error, and the error line is then left
    // untouched.
    if (!_errorMessage) return;
    _errorMessage.reset();
    _error->setMessage(std::nullopt);
}

void LoginPage::_keepFocusInPassword() {
    QWidget *focus = QApplication::focusWidget();
    // Moves the focus only from other controls inside the password box. From the login button it
    // goes to the password field; in the name field it stays, and on the toggle, which lies
    // outside the box, it stays too.
    if (!focus || focus == _username || focus == _password || !_passwordBox->isAncestorOf(focus)) return;
    _password->setFocus(Qt::OtherFocusReason);
}

void LoginPage::_openAgreement(AgreementType type) { AgreementPage::open(this, type); }

void LoginPage::_toggleMode() {
    const bool toQr = !_isQrMode;
    // Only the way into QR mode needs the agreement; going back is free. The error line lives in
    // the password box, which is still the visible one here.
    if (toQr && !_agreedToTerms) {
        _showError(l10n().pleaseAgreeTerms());
        return;
    }
    _setQrMode(toQr);
}

void LoginPage::_setQrMode(bool qr) {
    _isQrMode = qr;
    _errorMessage.reset();
    _error->setMessage(std::nullopt);
    if (qr) {
        // The panel exists only in QR mode, which is why retranslate and applyTheme test the
        // pointer. It is made with the current theme and later follows through setDark.
        _qrPanel = new QrLoginPanel(theme::AppTheme::isDark(), _qrBox);
        _qrColumn->addWidget(_qrPanel);
        // Adding the row to this layout also makes _qrBox its parent, so it must happen before the
        // password box is hidden or the row would vanish with it. As the same widget moves, its
        // tick is kept.
        _qrColumn->addWidget(_agreement); // the row follows the mode
        _passwordBox->hide();
        _qrBox->show();
    } else {
        if (_qrPanel) {
            // Removing the panel stops its polling at once; a later QR mode makes a new session.
            delete _qrPanel;
            _qrPanel = nullptr;
        }
        _passwordBottom->addWidget(_agreement);
        _qrBox->hide();
        _passwordBox->show();
    }
    // Needed after either branch, as the label of the toggle depends on the mode.
    retranslate();
}

QCoro::Task<void> LoginPage::_login() {
    // Covers calls that do not come through the disabled button; the flag is set before the first
    // co_await, so a second call during a running request ends here.
    if (_isLoading) co_return;
    const i18n::AppLocalizations t = l10n();
    // Yields the key of a text when the input is refused and nothing when it may be sent. This
    // comes before the lock, so a refusal leaves the button usable.
    if (const auto key = auth::validateLogin(_agreedToTerms, _username->text(), _password->text())) {
        _showError(t.get(*key));
        co_return;
    }
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    HapticFeedback::medium();
    _isLoading = true;
    // The button is disabled while the request runs: its focus would fall to
    // the next control, the registration link.
    _keepFocusInPassword();
    _loginButton->setLoading(true);
    // Both inputs are copied before the first co_await, so edits made while waiting do not change
    // the request, and the copies outlive the page. Spaces around the name are dropped: " anna "
    // is sent as "anna".
    const QString username = _username->text().trimmed();
    const QString password = _password->text(); // sent exactly as typed
    auto service = c->read(authServiceProvider);
    // Three awaits follow, and the page may be destroyed in any of them. Between them only locals
    // are used, so a single test after the last one is enough; a new use of a member in between
    // would need its own test.
    QPointer<LoginPage> self(this);
    const QString deviceId = co_await DeviceService::getDeviceId();
    const QString deviceName = co_await DeviceService::getDeviceName();
    const ApiResponse<Json> r = co_await service->login(username, password, deviceId, deviceName);
    if (!self || !auth::isMounted(self)) co_return;
    // Unlocked for success and failure alike, before the outcome is looked at, so that the user
    // can try again after an error.
    _isLoading = false;
    _loginButton->setLoading(false);
    LOG_LINE("Login", QStringLiteral("response.code: %1").arg(r.code));
    LOG_LINE("Login", QStringLiteral("response.isSuccess: ") + (r.isSuccess() ? QStringLiteral("true") : QStringLiteral("false")));
    LOG_LINE("Login", QStringLiteral("response.message: ") + r.message);
    if (r.isSuccess()) {
        LOG_LINE("Login", QStringLiteral("Navigating to /home"));
        if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/home"));
        co_return;
    }
    LOG_LINE("Login", QStringLiteral("Login failed: ") + r.message);
    // Shows the response's message as it came; the next edit in either field clears it through
    // _clearError.
    _showError(r.message);
    _keepFocusInPassword(); // the user retypes the password next
}

} // namespace lirune
