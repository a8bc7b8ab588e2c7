#pragma once

#include "core/async/scheduler.h"
#include "features/settings/utils/profile_edit_rules.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lirune {

class AppContainer;
class AuthService;
class AvatarWidget;
class PageTopBar;
class ProgressRing;
namespace i18n {
class LiveTexts;
}

// Edits the signed-in user's own profile: avatar, name, user name (checked
// with the server while typed, confirmed before it changes, since it is the
// sign-in name too), bio; shows the phone and leads to the name colours and
// the QR code. The page form has a header with "完成"; the embedded form
// (the desktop panel "个人资料") has a "保存" button above the fields, and a
// save there closes the panel. Avatar changes are stored at once.
class ProfilePage final : public QWidget {
public:
    ProfilePage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~ProfilePage() override;

    QLineEdit *nameField() const { return _name; }
    QLineEdit *usernameField() const { return _username; }
    QPlainTextEdit *bioField() const { return _bio; }
    QPushButton *saveButton() const { return _save; }
    AvatarWidget *avatar() const { return _avatar; }
    QString nameCounterText() const;
    QString phoneText() const;
    QString phoneLinkText() const;
    // The status mark: "checking", "available", "taken" or "" (none shown).
    QString usernameMark() const;
    const profile_edit::UsernameCheck &usernameCheck() const { return _check; }
    bool isBusy() const { return _busy > 0; }

    QCoro::Task<void> _saveProfile();
    void _copyUsername();
    void _changePhone();
    void _openPersonalization();
    void _showQRCode();

    // The avatar steps: the sheet, the two pickers, crop, upload, delete.
    QCoro::Task<void> _changeAvatar();
    QCoro::Task<void> _pickAvatarFromCamera();
    QCoro::Task<void> _pickAvatarFromGallery();
    QCoro::Task<void> _cropAndUploadAvatar(QString path);
    QCoro::Task<void> _uploadAvatar(QString file);
    QCoro::Task<void> _deleteAvatar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildBody(QWidget *body);
    void refreshUser();
    void onUsernameEdited();
    QCoro::Task<void> checkUsernameAvailability(QString name);
    void refreshUsernameMark();
    void setBusy(bool busy);
    void close();
    void showError(const QString &text, int ms = 4000);

    AppContainer &_container;
    bool _desktop;
    std::shared_ptr<AuthService> _auth;
    profile_edit::UsernameCheck _check;
    int _busy = 0; // running saves, uploads and deletions
    TimerHandle _debounce;

    i18n::LiveTexts *_texts = nullptr;
    PageTopBar *_bar = nullptr;
    QPushButton *_save = nullptr;
    AvatarWidget *_avatar = nullptr;
    QLabel *_setPhoto = nullptr;
    QLineEdit *_name = nullptr;
    QLabel *_nameCounter = nullptr;
    QLineEdit *_username = nullptr;
    ProgressRing *_checkingRing = nullptr;
    QLabel *_mark = nullptr;
    QString _markKind;
    QPlainTextEdit *_bio = nullptr;
    QLabel *_phone = nullptr;
    QPushButton *_phoneLink = nullptr;
};

} // namespace lirune
