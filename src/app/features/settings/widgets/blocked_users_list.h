#pragma once

#include "features/settings/models/blocked_user.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace lirune {

// The painted rows of the blocked users page: a card per user with the
// avatar, the nickname, "@" and the user name, and the "取消拉黑" text
// button at the right (none for an entry without a user id).
class BlockedUsersList final : public QWidget {
public:
    static constexpr int kRowHeight = 72;
    static constexpr int kRowGap = 8;

    BlockedUsersList(QString unblockText, QWidget *parent = nullptr);
    void setUsers(QList<BlockedUser> users);
    int rowCount() const { return int(_users.size()); }
    QRect rowRect(int row) const;
    QRect unblockRect(int row) const;
    void setUnblockText(const QString &text) {
        _unblockText = text;
        update();
    }
    QString unblockText() const { return _unblockText; }
    std::function<void(const BlockedUser &)> onUnblock;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<BlockedUser> _users;
    QString _unblockText;
    ListAvatarPictures _pictures;
};

} // namespace lirune
