#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_detail_provider.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;

namespace lirune {

class ListAvatarPictures;
class ProgressRing;

// A channel's subscribers, in the server's order, filtered by a search text
// matched against nickname and user name (any letter case): a painted list
// of cards with avatar, nickname, "@" user name and a role tag ("创建者",
// "管理员"). A tap opens the subscriber's profile.
class SubscriberListPage final : public QWidget, private ui::VirtualListAdapter {
public:
    explicit SubscriberListPage(QString channelId, QWidget *parent = nullptr);
    ~SubscriberListPage() override;

    // The members shown for the current search text.
    const QList<ChatMember> &shown() const { return _shown; }
    QLineEdit *searchField() const { return _search; }
    // The text of the empty state ("暂无订阅者" / "未找到匹配的订阅者"), empty when rows show.
    QString emptyText() const;
    void openSubscriber(int index);

    // Members whose nickname or user name contains `query` (lower case).
    static QList<ChatMember> filter(const QList<ChatMember> &members, const QString &query);
    // The tag painted on a row: "创建者" (role 3), "管理员" (role 2) or none.
    static QString roleTag(int role);

private:
    void _refresh();
    int rowCount() const override { return int(_shown.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int, int) const override { return 72; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

    QString _channelId;
    QString _query;
    FamilyRef<ChatMembersValue> _members;
    Listeners<>::Subscription _membersSubscription;
    QList<ChatMember> _shown;
    QLineEdit *_search;
    ui::VirtualListView *_list;
    ProgressRing *_ring;
    // The empty and error states: an icon (people / error) over a text.
    QWidget *_emptyBox;
    QLabel *_emptyIcon;
    QLabel *_empty;
    std::unique_ptr<ListAvatarPictures> _pictures;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
