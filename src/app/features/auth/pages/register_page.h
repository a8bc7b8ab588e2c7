/*
 * Declares the registration page as a widget that holds the state of a two-step form and exposes
 * it through read-only accessors. Name checking, avatar picking and registering run as coroutines,
 * so they can finish after other events have changed the page. Progress and results live in plain
 * members such as the loading flag, the error text and the availability answer, which the private
 * methods share. The nested status enum sums up the check for the icon behind the user name.
 */
#pragma once

#include "core/async/scheduler.h"
#include "features/auth/pages/agreement_type.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMovie;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lirune {
namespace i18n {
class LiveTexts;
}

class AgreementRow;
class AuthDesktopLayout;
class AuthTextField;
class ErrorLine;
class LoadingButton;
class RegisterAvatarPicker;
class StepIndicator;

namespace ui {
class Animator;
}

// The page of "/register": an account step (user name with a live
// availability check, password and its confirmation) and a profile step
// (nickname, optional avatar, agreement). A successful registration signs
// the user in at once; a chosen avatar is then uploaded and set. Its texts
// are fixed Simplified Chinese.
class RegisterPage final : public QWidget {
public:
    static constexpr qint64 kDebounceMs = 500;
    // validateRegisterAccount tests against its own literal 5, so a change here needs the same
    // change there.
    static constexpr int kUsernameMinLength = 5;
    static constexpr int kFieldMaxLength = 20;
    static constexpr int kNicknameMaxLength = 50;
    static constexpr qint64 kStepFadeMs = 300;

    explicit RegisterPage(QWidget *parent = nullptr);
    // Defined out of line because ui::Animator is only forward declared here, and the unique_ptr
    // to it can only be destroyed where the full type is known.
    ~RegisterPage() override;

    int currentStep() const { return _currentStep; }
    bool isLoading() const { return _isLoading; }
    bool agreedToTerms() const { return _agreedToTerms; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    bool isCheckingUsername() const { return _isCheckingUsername; }
    std::optional<bool> usernameAvailable() const { return _usernameAvailable; }
    std::optional<QString> usernameMessage() const { return _usernameMessage; }
    std::optional<QString> avatarPath() const { return _avatarPath; }
    // What the status icon behind the user name shows now.
    enum class UsernameStatus { none, checking, available, taken };
    UsernameStatus usernameStatus() const;

    AuthTextField *usernameField() const { return _username; }
    AuthTextField *passwordField() const { return _password; }
    AuthTextField *confirmField() const { return _confirm; }
    AuthTextField *nicknameField() const { return _nickname; }
    LoadingButton *nextButton() const { return _nextButton; }
    LoadingButton *registerButton() const { return _registerButton; }
    AgreementRow *agreementRow() const { return _agreement; }
    // Cannot be inline like its neighbours: turning a RegisterAvatarPicker pointer into a QWidget
    // pointer needs the full class, which this header only forward declares.
    QWidget *avatarPicker() const;
    QMovie *winkMovie() const { return _wink; }
    AuthDesktopLayout *layoutFrame() const { return _layout; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Sets the key's text through apply now and after every language change.
    void bindText(QObject *target, const char16_t *key, std::function<void(const QString &)> apply);
    void _nextStep();
    // At each co_await control returns to the event loop, so fields, step and even the page's
    // place on the navigator may differ when the rest runs. Code added after an await must not
    // rely on what was true before it.
    QCoro::Task<void> _register();
    void _goBack();
    QCoro::Task<void> _pickAvatar();
    void _onUsernameChanged();
    // The name is taken by value so that the coroutine keeps its own copy while suspended; a
    // reference could outlive the caller's string.
    QCoro::Task<void> _checkUsernameAvailability(QString username);
    void _showError(const std::optional<QString> &message);
    void _clearError();
    void _openAgreement(AgreementType type);
    void setStep(int step);
    void setLoading(bool loading);
    void updateWink();
    void updateUsernameStatus();
    void applyTheme();
    QWidget *buildAccountStep();
    QWidget *buildProfileStep();
    void addHeading(QVBoxLayout *column, const char16_t *titleKey, const char16_t *subtitleKey);

    int _currentStep = 0;
    bool _isLoading = false;
    // AgreementRow keeps its own checked flag and reports changes through onToggled, so this copy
    // and the row have to be kept in step.
    bool _agreedToTerms = false;
    std::optional<QString> _avatarPath;
    std::optional<QString> _errorMessage;
    bool _isCheckingUsername = false;
    // Three states: empty means no answer, which differs from false. validateRegisterAccount stops
    // on an explicit false but not on an empty value.
    std::optional<bool> _usernameAvailable;
    std::optional<QString> _usernameMessage;
    TimerHandle _debounceTimer;
    TimerHandle _statusSpin;
    std::unique_ptr<ui::Animator> _checkGrow;

    // These plain pointers start as null and own nothing by themselves, unlike _checkGrow above.
    AuthDesktopLayout *_layout = nullptr;
    i18n::LiveTexts *_texts = nullptr;
    StepIndicator *_indicator = nullptr;
    QStackedWidget *_steps = nullptr;
    AuthTextField *_username = nullptr;
    AuthTextField *_password = nullptr;
    AuthTextField *_confirm = nullptr;
    AuthTextField *_nickname = nullptr;
    ErrorLine *_accountError = nullptr;
    ErrorLine *_profileError = nullptr;
    LoadingButton *_nextButton = nullptr;
    LoadingButton *_registerButton = nullptr;
    AgreementRow *_agreement = nullptr;
    RegisterAvatarPicker *_avatar = nullptr;
    QMovie *_wink = nullptr;
    QList<QLabel *> _titles;
    QList<QLabel *> _greyTexts;
};

} // namespace lirune
