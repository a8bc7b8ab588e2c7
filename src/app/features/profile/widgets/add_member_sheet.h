#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_detail_provider.h"
#include "shared/providers/contact_item.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lirune {

class ListAvatarPictures;
class ProgressRing;

// The sheet that adds contacts to a group: a drag handle, "取消", the title
// "添加成员" and the add button ("添加(N)"), a search field, and the painted
// list of contacts who are not members yet, each chosen or not by a tap. A
// successful add runs onAdded, closes the sheet and says how many were added;
// a failure keeps the sheet and its choice.
class AddMemberSheet final : public QWidget, private ui::VirtualListAdapter {
public:
    AddMemberSheet(QString groupId, std::function<void()> onAdded, QWidget *parent = nullptr);
    ~AddMemberSheet() override;

    // Contacts minus the loaded members, filtered by the search text.
    static QList<ContactItem> candidates(const QList<ContactItem> &contacts, const std::optional<QList<ChatMember>> &members,
                                         const QString &query);
    // The name a contact is listed and searched by: name, else user name, else "用户".
    static QString shownName(const ContactItem &contact);

    const QList<ContactItem> &shown() const { return _shown; }
    const QStringList &selectedIds() const { return _selectedIds; }
    bool isLoading() const { return _isLoading; }
    bool isAdding() const { return _isAdding; }
    QPushButton *addButton() const { return _add; }
    QLineEdit *searchField() const { return _search; }
    QString emptyText() const;
    void toggle(int index);
    QCoro::Task<void> addMembers();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();
    void _updateButton();
    int rowCount() const override { return int(_shown.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int, int) const override { return 64; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

    AppContainer *_container;
    QString _groupId;
    std::function<void()> _onAdded;
    QStringList _selectedIds;
    bool _isAdding = false;
    bool _isLoading = true;
    QString _searchQuery;
    QList<ContactItem> _shown;
    FamilyRef<ChatMembersValue> _members;
    Listeners<>::Subscription _membersSubscription;
    QList<QMetaObject::Connection> _connections;
    QPushButton *_add;
    ProgressRing *_addRing;
    QLineEdit *_search;
    ui::VirtualListView *_list;
    ProgressRing *_ring;
    QLabel *_empty;
    std::unique_ptr<ListAvatarPictures> _pictures;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
