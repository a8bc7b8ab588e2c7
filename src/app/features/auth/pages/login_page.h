#pragma once

#include "features/auth/pages/agreement_type.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lirune {

class AgreementRow;
class AuthDesktopLayout;
class AuthTextField;
class ErrorLine;
class LoadingButton;
class ModeToggleChip;
class QrLoginPanel;

namespace i18n {
class AppLocalizations;
}

// The page of "/login": signs in with a user name and a password, or, in QR
// mode, hands the form to the QR-code login panel. Both modes need the
// agreement ticked. Its texts follow the interface language.
class LoginPage final : public QWidget {
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    bool isLoading() const { return _isLoading; }
    bool isQrMode() const { return _isQrMode; }
    bool agreedToTerms() const { return _agreedToTerms; }
    bool obscurePassword() const;
    std::optional<QString> errorMessage() const { return _errorMessage; }

    AuthTextField *usernameField() const { return _username; }
    AuthTextField *passwordField() const { return _password; }
    LoadingButton *loginButton() const { return _loginButton; }
    AgreementRow *agreementRow() const { return _agreement; }
    ModeToggleChip *modeToggle() const { return _toggle; }
    QrLoginPanel *qrPanel() const { return _qrPanel; }
    AuthDesktopLayout *layoutFrame() const { return _layout; }

    static constexpr int kUsernameMaxLength = 20;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> _login();
    void _showError(const std::optional<QString> &message);
    void _clearError();
    // Moves the keyboard focus into the password field when it sits on
    // another control of the form (the button that is being disabled, or the
    // control focus fell to meanwhile), so that the next key types there.
    void _keepFocusInPassword();
    void _openAgreement(AgreementType type);
    void _toggleMode();
    void _setQrMode(bool qr);
    void retranslate();
    void applyTheme();
    i18n::AppLocalizations l10n() const;

    bool _isLoading = false;
    bool _agreedToTerms = false;
    bool _isQrMode = false;
    bool _focusedOnce = false;
    std::optional<QString> _errorMessage;

    AuthDesktopLayout *_layout = nullptr;
    QWidget *_content = nullptr;
    QWidget *_passwordBox = nullptr;
    QWidget *_qrBox = nullptr;
    QVBoxLayout *_passwordBottom = nullptr;
    QVBoxLayout *_qrColumn = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    AuthTextField *_username = nullptr;
    AuthTextField *_password = nullptr;
    ErrorLine *_error = nullptr;
    LoadingButton *_loginButton = nullptr;
    QLabel *_noAccount = nullptr;
    QPushButton *_registerButton = nullptr;
    AgreementRow *_agreement = nullptr;
    ModeToggleChip *_toggle = nullptr;
    QrLoginPanel *_qrPanel = nullptr;
    QMetaObject::Connection _languageConnection;
};

} // namespace lirune
