#pragma once

#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "features/chat/providers/chat_item.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace lirune {

class AvatarWidget;
class ChatListNotifier;
class CountedNameField;
class EditSection;
class GroupTypeOption;
class PageTopBar;
class ProgressRing;
class SwitchRow;

// Edits a group or channel: picture, name, description, public or private,
// public username, join approval and, for groups, the member permissions;
// all sent in one save. Serves as a route page (close, "完成") and inside
// the desktop panel ("保存更改", a save closes the panel).
class GroupEditPage final : public QWidget {
public:
    enum class View { loading, notFound, form };
    static constexpr int kDescriptionLimit = 255;

    GroupEditPage(AppContainer &container, QString chatId, bool isDesktop, QWidget *parent = nullptr);
    ~GroupEditPage() override;

    View view() const { return _view; }
    bool isChannel() const;
    bool isSaving() const { return _saving; }
    const std::optional<QString> &newAvatarUrl() const { return _newAvatarUrl; }
    const std::optional<QString> &usernameError() const { return _usernameError; }
    bool usernameAvailable() const { return _usernameAvailable; }
    bool checkingUsername() const { return _checkingUsername; }
    QString title() const;

    QLineEdit *nameField() const;
    QPlainTextEdit *descriptionField() const { return _description; }
    QLineEdit *usernameField() const { return _username; }
    QPushButton *saveButton() const { return _save; }
    SwitchRow *joinApprovalRow() const { return _joinApproval; }
    GroupTypeOption *publicOption() const { return _public; }
    GroupTypeOption *privateOption() const { return _private; }
    EditSection *permissionSection() const { return _permissionSection; }
    QList<SwitchRow *> permissionRows() const { return _permissions; }
    AvatarWidget *avatar() const { return _avatar; }

    // The picture road: the action sheet, the camera or the library, crop and upload.
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> takeAvatarPhoto();
    QCoro::Task<void> pickAvatarFromGallery();
    QCoro::Task<void> cropAndUploadAvatar(QString path);
    QCoro::Task<void> uploadGroupAvatar(QString file);
    void deletePhoto();
    QCoro::Task<void> saveChanges();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildForm();
    void onDetail();
    void loadChatData(const std::optional<Chat> &chat);
    void showView(View view);
    void checkUsername(const QString &text);
    void setSaving(bool saving);
    void refreshAvatar();
    void refreshUsernameMark();
    const ChatItem *findRow() const;
    void showMessage(const QString &text, int ms, bool error);

    AppContainer &_container;
    QString _chatId;
    bool _isDesktop;
    View _view = View::loading;
    FamilyRef<ChatDetailValue> _detail;
    Listeners<>::Subscription _detailSubscription;
    std::shared_ptr<ChatListNotifier> _list;

    PageTopBar *_bar = nullptr;
    QPushButton *_done = nullptr;   // "完成" on the route page
    QPushButton *_save = nullptr;   // "完成" or "保存更改"
    ProgressRing *_saveRing = nullptr;
    QLabel *_message = nullptr;     // loading and not-found views
    ProgressRing *_loadingRing = nullptr;
    QScrollArea *_scroll = nullptr;
    AvatarWidget *_avatar = nullptr;
    CountedNameField *_name = nullptr;
    QPlainTextEdit *_description = nullptr;
    QLabel *_descriptionCounter = nullptr;
    GroupTypeOption *_public = nullptr;
    GroupTypeOption *_private = nullptr;
    QWidget *_usernameBox = nullptr;
    QLineEdit *_username = nullptr;
    QLabel *_usernameMark = nullptr;
    ProgressRing *_usernameRing = nullptr;
    QLabel *_usernameErrorLabel = nullptr;
    SwitchRow *_joinApproval = nullptr;
    EditSection *_permissionSection = nullptr;
    QList<SwitchRow *> _permissions;

    std::optional<ChatItem> _chatItem;
    bool _loaded = false;
    bool _usernameAvailable = true;
    bool _checkingUsername = false;
    std::optional<QString> _usernameError;
    bool _saving = false;
    bool _canSendMessage = true, _canSendMedia = true, _canSendLinks = true;
    bool _canAddMembers = false, _canPinMessages = false;
    bool _isPublic = false, _joinApprovalValue = false;
    std::optional<QString> _newAvatarUrl;
    TimerHandle _usernameCheck;
};

} // namespace lirune
