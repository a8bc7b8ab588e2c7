#pragma once

#include "core/ui/virtual_list.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

struct ChatListState;

// A person the create-group sheet offers: a peer of one of the user's private chats.
struct GroupMemberOption {
    std::optional<QString> avatar;
    bool isOnline = false;
    QString name;
    std::optional<QString> nicknameColor;
    QString userId; // the peer's id, or its uuid when the row has none
    QString uuid;
};

// The peers of the private rows that carry a target uuid: pinned rows first,
// then the regular ones, in list order.
QList<GroupMemberOption> groupMemberOptions(const ChatListState &state);

// The candidates in a virtual list: avatar, name, "最近在线" and a round mark,
// filled when the uuid is chosen. Rows are painted; none is a widget.
class GroupMemberRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kAvatar = 44;
    static constexpr int kMark = 24;

    explicit GroupMemberRows(ui::VirtualListView *view);
    void setOptions(QList<GroupMemberOption> options, QStringList selected);
    const QList<GroupMemberOption> &options() const { return _options; }

    int rowCount() const override { return int(_options.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int, int) const override { return kRowHeight; }
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    ui::VirtualListView *_view;
    QList<GroupMemberOption> _options;
    QStringList _selected;
    mutable ListAvatarPictures _pictures;
};

// The chosen members in the order they were chosen, side by side: avatar
// (50) with a red close badge at its top right, the name under it.
class SelectedMembersStrip final : public QWidget {
public:
    static constexpr int kHeight = 80;
    static constexpr int kAvatar = 50;
    static constexpr int kSpacing = 12;

    explicit SelectedMembersStrip(QWidget *parent = nullptr);
    // A chosen uuid without an option shows an empty name and a placeholder.
    void setMembers(const QStringList &selected, const QList<GroupMemberOption> &options);
    // Told the uuid whose close badge was clicked.
    std::function<void(const QString &)> onRemove;
    // The close badge of the member at `index`, in widget coordinates.
    QRect badgeRect(int index) const;
    int memberCount() const { return int(_uuids.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRect cellRect(int index) const;
    QStringList _uuids;
    QList<std::optional<GroupMemberOption>> _members;
    int _scroll = 0;
    ListAvatarPictures _pictures;
};

} // namespace lirune
