#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace lirune {

class AppTemporaryFile;

class AppContainer;
class AvatarPickTile;
class CountedNameField;
class CreateSheetHeader;
class GroupTypeOption;

// The sheet that opens a channel: a name, an optional description, public
// (the default) or private, and an optional cropped picture. The creator is
// its only member. A refused or failed creation keeps it open with the reason.
class CreateChannelSheet final : public QWidget {
public:
    // `isDesktop`: opened from the desktop home, where the created chat opens
    // in the content pane instead of on a page of its own.
    CreateChannelSheet(AppContainer &container, QWidget *context, bool isDesktop = false, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool canCreate() const;
    bool isCreating() const { return _isCreating; }
    bool isPublic() const { return _isPublic; }

    CreateSheetHeader *header() const { return _header; }
    CountedNameField *nameField() const { return _name; }
    QPlainTextEdit *descriptionField() const { return _description; }
    GroupTypeOption *publicOption() const { return _public; }
    GroupTypeOption *privateOption() const { return _private; }

    QCoro::Task<void> pickAvatar();
    QCoro::Task<void> createChannel();
    void markDismissed() { _dismissed = true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void setType(bool isPublic);
    void setCreating(bool creating);
    bool isShown() const { return !_dismissed; }

    AppContainer &_container;
    QPointer<QWidget> _context;
    bool _isDesktop = false;
    CreateSheetHeader *_header;
    AvatarPickTile *_avatar;
    CountedNameField *_name;
    QPlainTextEdit *_description;
    GroupTypeOption *_public;
    GroupTypeOption *_private;
    // The cropped avatar, the sheet's own until it goes (a creation under way holds it too).
    std::shared_ptr<AppTemporaryFile> _avatarFile;
    bool _isPublic = true;
    bool _isCreating = false;
    bool _dismissed = false;
};

// Opens the create-channel sheet over `context`'s window; returns at once.
CreateChannelSheet *showCreateChannelSheet(QWidget *context, AppContainer &container, bool isDesktop = false);

} // namespace lirune
