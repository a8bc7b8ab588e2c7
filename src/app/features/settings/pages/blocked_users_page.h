#pragma once

#include "features/settings/models/blocked_user.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace lirune {

class AppContainer;
class BlockedUsersList;
class ProgressRing;

// The users the signed-in user has blocked, each with "取消拉黑"; an empty
// state when there are none (also when the list could not be loaded). Loads
// once when created; always a page of its own with a header.
class BlockedUsersPage final : public QWidget {
public:
    explicit BlockedUsersPage(AppContainer &container, QWidget *parent = nullptr);
    ~BlockedUsersPage() override;

    bool isLoading() const { return _loading; }
    const QList<BlockedUser> &users() const { return _users; }
    BlockedUsersList *list() const { return _list; }
    QWidget *emptyState() const { return _empty; }

    QCoro::Task<void> _loadBlockedUsers();
    QCoro::Task<void> _unblockUser(BlockedUser user);

private:
    void showState();

    AppContainer &_container;
    QList<BlockedUser> _users;
    bool _loading = true;
    ProgressRing *_ring = nullptr;
    QScrollArea *_scroll = nullptr;
    BlockedUsersList *_list = nullptr;
    QWidget *_empty = nullptr;
};

} // namespace lirune
