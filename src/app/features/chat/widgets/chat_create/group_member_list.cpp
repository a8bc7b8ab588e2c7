/*
 * Turns the chat list into people who can be chosen, and paints them both as candidate rows and as
 * a strip of chosen members. The option list is the common currency: groupMemberOptions() builds
 * it, the rows keep it, and the strip looks up each chosen uuid in it. Neither view changes the
 * selection itself. They are handed a new copy after every change, and a click on a badge in the
 * strip is only reported through onRemove.
 */
#include "features/chat/widgets/chat_create/group_member_list.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/chat_list_state.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/avatar_color_id.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace lirune {

QList<GroupMemberOption> groupMemberOptions(const ChatListState &state) {
    QList<GroupMemberOption> out;
    for (const ChatRows *rows : {&state.pinnedChats, &state.regularChats}) {
        for (const ChatItem &row : *rows) {
            // The uuid identifies a person in the selection and in the row keys, so a private row
            // without one cannot be offered. Other kinds of row are skipped as well.
            if (row.type != ChatItemType::private_ || !row.targetUuid || row.targetUuid->isEmpty()) continue;
            GroupMemberOption o;
            o.avatar = row.avatar;
            o.name = row.name;
            o.nicknameColor = row.nicknameColor;
            // A row without a target id uses its uuid here too: with the uuid "u7" and no id, both
            // fields are "u7".
            o.userId = row.targetId.value_or(*row.targetUuid);
            o.uuid = *row.targetUuid;
            out << o;
        }
    }
    return out;
}

namespace {

// Gives rows and strip the same avatar for the same person. A missing picture becomes an empty
// URL, which both painters test before they ask for an image.
AvatarSpec memberAvatarSpec(const GroupMemberOption &o, double size) {
    AvatarSpec spec;
    spec.name = o.name;
    spec.imageUrl = o.avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofUser(o.uuid, o.userId);
    spec.nicknameColor = o.nicknameColor.value_or(QString());
    spec.size = size;
    return spec;
}

} // namespace

// ---- candidate rows

GroupMemberRows::GroupMemberRows(ui::VirtualListView *view)
    : _view(view), _pictures([view] { view->viewport()->update(); }) {}

void GroupMemberRows::setOptions(QList<GroupMemberOption> options, QStringList selected) {
    // The anchor has to be taken while the old options are still in place. After the swap the view
    // could no longer relate its scroll position to the rows it was showing.
    const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
    _options = std::move(options);
    _selected = std::move(selected);
    _view->reload(anchor);
    // A change of selection alters only the marks, not the rows or their heights, so a repaint is
    // requested outright.
    _view->viewport()->update();
}

// The key follows the person, not the position, so a row keeps its identity when the chat list is
// reordered.
quint64 GroupMemberRows::rowKey(int row) const { return qHash(_options[row].uuid); }

void GroupMemberRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const {
    const GroupMemberOption &o = _options[row];
    const bool dark = theme::AppTheme::isDark();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (state.hovered) p.fillRect(rect, dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8));
    // QRect::center() rounds down. In a row 64 high starting at 0 it gives 31, so the avatar
    // starts at 31 - 22 + 0.5 = 9.5.
    const QRectF avatar(rect.left() + 16, rect.center().y() - kAvatar / 2.0 + 0.5, kAvatar, kAvatar);
    const AvatarSpec spec = memberAvatarSpec(o, kAvatar);
    AvatarPainter::paint(p, avatar, spec, spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
    const int left = int(avatar.right()) + 12;
    // The text ends before the mark. In a row from 0 to 399 the text starts at 60 + 12 = 72 and
    // stops at 399 - 16 - 24 - 12 = 347, and longer names are elided to those 275 px.
    const int right = rect.right() - 16 - kMark - 12;
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(dark ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22));
    p.drawText(QRect(left, rect.center().y() - 21, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(o.name, Qt::ElideRight, right - left));
    p.setFont(theme::appFont(13));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(left, rect.center().y() + 2, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
               chat_texts::text(u"recently_online"));
    const QRectF mark(rect.right() - 16 - kMark, rect.center().y() - kMark / 2.0 + 0.5, kMark, kMark);
    if (_selected.contains(o.uuid)) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme::kAccent));
        p.drawEllipse(mark);
        LineIcons::paint(p, LineIcon::check, mark.adjusted(4, 4, -4, -4), Qt::white);
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xC4, 0xC4, 0xC4), 1.5));
        // The inset is half the pen width, which keeps the ring's outer edge within the same box
        // as the filled mark.
        p.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    p.restore();
}

// ---- chosen strip

SelectedMembersStrip::SelectedMembersStrip(QWidget *parent)
    : QWidget(parent), _pictures([this] { update(); }) {
    setFixedHeight(kHeight);
    setObjectName(QStringLiteral("selectedMembersStrip"));
}

void SelectedMembersStrip::setMembers(const QStringList &selected, const QList<GroupMemberOption> &options) {
    _uuids = selected;
    _members.clear();
    for (const QString &uuid : selected) {
        std::optional<GroupMemberOption> found;
        for (const GroupMemberOption &o : options)
            if (o.uuid == uuid) {
                found = o;
                break;
            }
        // A uuid without an option still adds an empty entry. _members and _uuids must keep the
        // same length and order, since painting uses one index for both.
        _members << found;
    }
    const int content = int(_uuids.size()) * (kAvatar + kSpacing) + 16;
    // Removing a member can leave the strip scrolled past its end. At a width of 400, eight
    // members take 8 * 62 + 16 = 512 px and allow a scroll of 112; with seven it is 450, and the
    // scroll is pulled back to 50.
    _scroll = std::clamp(_scroll, 0, std::max(0, content - width()));
    update();
}

QRect SelectedMembersStrip::cellRect(int index) const {
    return QRect(16 + index * (kAvatar + kSpacing) - _scroll, 6, kAvatar, kHeight - 6);
}

// The badge overhangs the avatar by 2 px at the top and right: it starts 34 px into the 50 px cell
// and is 18 wide.
QRect SelectedMembersStrip::badgeRect(int index) const {
    const QRect cell = cellRect(index);
    return QRect(cell.left() + kAvatar - 16, cell.top() - 2, 18, 18);
}

void SelectedMembersStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    for (int i = 0; i < _uuids.size(); ++i) {
        const QRect cell = cellRect(i);
        // Cells scrolled out of view are skipped before their picture is requested.
        if (cell.right() < 0 || cell.left() > width()) continue;
        const QRectF avatar(cell.left(), cell.top(), kAvatar, kAvatar);
        if (_members[i]) {
            const AvatarSpec spec = memberAvatarSpec(*_members[i], kAvatar);
            AvatarPainter::paint(p, avatar, spec, spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xDD, 0xDD, 0xDD));
            p.drawEllipse(avatar);
            LineIcons::paint(p, LineIcon::person, avatar.adjusted(12, 12, -12, -12), Qt::white);
        }
        const QRectF badge = badgeRect(i);
        p.setPen(QPen(dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white), 1.5));
        p.setBrush(QColor(0xF4, 0x43, 0x36));
        p.drawEllipse(badge);
        LineIcons::paint(p, LineIcon::close, badge.adjusted(4, 4, -4, -4), Qt::white);
        const QString name = _members[i] ? _members[i]->name : QString();
        p.setFont(theme::appFont(11));
        p.setPen(dark ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22));
        p.drawText(QRect(cell.left(), cell.top() + kAvatar + 4, kAvatar, 16), Qt::AlignCenter,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, kAvatar));
    }
}

void SelectedMembersStrip::mouseReleaseEvent(QMouseEvent *event) {
    for (int i = 0; i < _uuids.size(); ++i) {
        // The clickable area is 4 px larger than the badge on each side, 26 px square in all.
        if (badgeRect(i).adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
            if (onRemove) onRemove(_uuids[i]);
            // The callback may replace _uuids through setMembers(), so the loop must not go on
            // after it.
            return;
        }
    }
}

void SelectedMembersStrip::wheelEvent(QWheelEvent *event) {
    const int content = int(_uuids.size()) * (kAvatar + kSpacing) + 16;
    // Horizontal movement is preferred, and a plain vertical wheel works as well. One usual notch
    // of 120 moves the strip 30 px, and a positive delta goes back towards the start.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    _scroll = std::clamp(_scroll - delta / 4, 0, std::max(0, content - width()));
    update();
}

} // namespace lirune
