#pragma once

#include "features/chat/widgets/chat_create/group_member_list.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class AppTemporaryFile;

class AppContainer;
class AvatarPickTile;
class CountedNameField;
class CreateSheetHeader;
class GroupTypeOption;
class UploadService;
struct GroupAvatarMember;

namespace ui {
class VirtualListView;
}

// The sheet that founds a group: a name, public or private, the first
// members chosen among the peers of the user's private chats, and a cropped
// picture or, without one, the members' composed grid. It follows the chat
// list live. A refused or failed creation keeps it open with the reason.
class CreateGroupSheet final : public QWidget {
public:
    // `isDesktop`: opened from the desktop home, where the created chat opens
    // in the content pane instead of on a page of its own.
    CreateGroupSheet(AppContainer &container, QWidget *context, bool isDesktop = false, QWidget *parent = nullptr);
    ~CreateGroupSheet() override;

    QSize sizeHint() const override;
    bool canCreate() const;
    bool isCreating() const { return _isCreating; }
    bool isPublic() const { return _isPublic; }
    const QStringList &selected() const { return _selected; }
    const QList<GroupMemberOption> &options() const { return _rows->options(); }
    void toggle(const QString &uuid);

    CreateSheetHeader *header() const { return _header; }
    CountedNameField *nameField() const { return _name; }
    GroupTypeOption *publicOption() const { return _public; }
    GroupTypeOption *privateOption() const { return _private; }
    SelectedMembersStrip *strip() const { return _strip; }
    ui::VirtualListView *memberList() const { return _list; }
    QLabel *emptyLabel() const { return _empty; }
    QString countText() const;

    QCoro::Task<void> pickAvatar();
    QCoro::Task<void> createGroup();
    // Marks the sheet as no longer shown (its modal closed).
    void markDismissed() { _dismissed = true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void setType(bool isPublic);
    void setCreating(bool creating);
    QList<GroupAvatarMember> gridMembers() const;
    bool isShown() const { return !_dismissed; }

    AppContainer &_container;
    QPointer<QWidget> _context;
    bool _isDesktop = false;
    CreateSheetHeader *_header;
    AvatarPickTile *_avatar;
    CountedNameField *_name;
    GroupTypeOption *_public;
    GroupTypeOption *_private;
    SelectedMembersStrip *_strip;
    QLabel *_count;
    ui::VirtualListView *_list;
    std::unique_ptr<GroupMemberRows> _rows;
    Listeners<int, QPoint>::Subscription _rowClicked;
    QLabel *_empty;
    QStringList _selected; // uuids, in the order they were chosen
    // The cropped avatar, the sheet's own until it goes (a creation under way holds it too).
    std::shared_ptr<AppTemporaryFile> _avatarFile;
    bool _isPublic = false;
    bool _isCreating = false;
    bool _dismissed = false;
};

// Opens the create-group sheet over `context`'s window; returns at once.
CreateGroupSheet *showCreateGroupSheet(QWidget *context, AppContainer &container, bool isDesktop = false);

// The grid's picture of the group: the creator first, then the chosen
// options in option order, composed and uploaded; nothing on any failure.
QCoro::Task<std::optional<QString>> composeAndUploadGridAvatar(QList<GroupAvatarMember> members,
                                                               std::shared_ptr<UploadService> uploads);

} // namespace lirune
