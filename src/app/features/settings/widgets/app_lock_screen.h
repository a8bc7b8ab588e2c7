#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lirune {

namespace i18n {
class AppLocalizations;
}

// The layer that covers the whole window while the app is locked: opaque,
// taking every pointer event, with the passcode field, an unlock button and,
// when biometrics may unlock, a fingerprint button. It only collects input;
// checking it is the lock controller's job.
class AppLockScreen final : public QWidget {
public:
    explicit AppLockScreen(QWidget *parent = nullptr);

    void setTexts(const i18n::AppLocalizations &texts);
    void setBiometricAvailable(bool available);
    // While a check runs the field and buttons take nothing.
    void setBusy(bool busy);
    void showError(const QString &message); // empty: none
    // Empties the field and puts the keyboard focus in it.
    void resetField();

    QLineEdit *passcodeField() const { return _field; }
    QPushButton *unlockButton() const { return _unlock; }
    QPushButton *biometricButton() const { return _biometric; }
    QString errorText() const;
    QString titleText() const;

    std::function<void(QString passcode)> onSubmit;
    std::function<void()> onBiometric;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void submit();

    QLabel *_title = nullptr;
    QLabel *_prompt = nullptr;
    QLineEdit *_field = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_unlock = nullptr;
    QPushButton *_biometric = nullptr;
    bool _busy = false;
};

} // namespace lirune
