#pragma once

#include "core/json/timestamp.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_item.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace lirune {

// The selectable rows of the chat list's edit mode: a check circle, the
// avatar, the name with the emoji status and the time, and a one-line
// preview. Painted in the same virtual list as the normal rows.
class ChatEditRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kHeight = 72;
    static constexpr int kAvatar = 52;

    explicit ChatEditRows(ui::VirtualListView *view);

    void setRows(const QList<ChatItem> &rows);
    const QList<ChatItem> &rows() const { return _rows; }
    // The chosen ids, in the order they were chosen.
    void setChosen(const QStringList &ids);
    void setMyNickname(const QString &nickname) { _myNickname = nickname; }

    // "刚刚", "N分钟前", "HH:mm", "N天前", then "M/d"; empty without a time.
    static QString formatTime(const std::optional<Timestamp> &time, Timestamp now);
    // The last message with one sender prefix cut (the sender's, the chat
    // name's or the user's own nickname) and the sender label in front.
    static QString previewText(const ChatItem &chat, const QString &myNickname);

    int rowCount() const override { return int(_rows.size()); }
    quint64 rowKey(int row) const override { return qHash(_rows[row].id); }
    int measureRow(int, int) const override { return kHeight; }
    int estimatedRowHeight() const override { return kHeight; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    ui::VirtualListView *_view;
    QList<ChatItem> _rows;
    QStringList _chosen;
    QString _myNickname;
    mutable ListAvatarPictures _pictures;
};

} // namespace lirune
