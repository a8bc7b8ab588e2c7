#include "features/search/widgets/search_result_list.h"

#include "core/async/scheduler.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/avatar_color_id.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace lirune {

SearchResultList::SearchResultList(ui::VirtualListView *view)
    : _view(view), _now([] { return scheduler().now(); }), _pictures([view] { view->viewport()->update(); }) {}

SearchResultList::~SearchResultList() = default;

void SearchResultList::setResults(const QList<ChatItem> &chats, const QList<ContactItem> &contacts,
                                  const QList<MessageSearchHit> &messages, const QString &query) {
    _rows.clear();
    _query = query;
    if (!chats.isEmpty()) {
        _rows.emplace_back(Header{_texts.get(u"chats")});
        for (const ChatItem &c : chats) _rows.emplace_back(c);
    }
    if (!contacts.isEmpty()) {
        _rows.emplace_back(Header{_texts.get(u"contacts")});
        for (const ContactItem &c : contacts) _rows.emplace_back(c);
    }
    if (!messages.isEmpty()) {
        _rows.emplace_back(Header{_texts.get(u"chat_history")});
        for (const MessageSearchHit &m : messages) _rows.emplace_back(m);
    }
    _view->reset();
}

QString SearchResultList::messageLine(const MessageSearchHit &hit) {
    return hit.senderName.isEmpty() ? hit.text : hit.senderName + QStringLiteral(": ") + hit.text;
}

quint64 SearchResultList::rowKey(int row) const { return quint64(row) * 4 + quint64(_rows[size_t(row)].index()); }

int SearchResultList::measureRow(int row, int) const {
    switch (_rows[size_t(row)].index()) {
    case 0: return kHeaderHeight;
    case 3: return kMessageRowHeight;
    default: return kRowHeight;
    }
}

void SearchResultList::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const {
    const Row &r = _rows[size_t(row)];
    const auto &t = theme::AppTheme::active();
    if (const auto *h = std::get_if<Header>(&r)) {
        p.fillRect(rect, t.pageBackground);
        p.setFont(theme::appFont(14, QFont::DemiBold));
        p.setPen(QColor::fromRgba(theme::kGrey));
        p.drawText(rect.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, h->title);
        return;
    }
    AvatarSpec spec;
    spec.size = kAvatar;
    if (const auto *chat = std::get_if<ChatItem>(&r)) {
        spec.name = chat->name;
        spec.imageUrl = chat->avatar.value_or(QString());
        spec.colorId = AvatarColorId::ofChat(chat->type == ChatItemType::private_, chat->id, chat->targetUuid, chat->targetId);
        paintAvatarRow(p, rect, spec, chat->name, chat->lastMessage.value_or(QString()), state.hovered);
    } else if (const auto *contact = std::get_if<ContactItem>(&r)) {
        spec.name = contact->name;
        spec.imageUrl = contact->avatar.value_or(QString());
        spec.colorId = contact->uuid.value_or(contact->id);
        const QString sub = contact->username && !contact->username->isEmpty() ? QStringLiteral("@") + *contact->username
                                                                               : QString();
        paintAvatarRow(p, rect, spec, contact->name, sub, state.hovered);
    } else {
        paintMessage(p, rect, std::get<MessageSearchHit>(r), state.hovered);
    }
}

void SearchResultList::paintAvatarRow(QPainter &p, const QRect &rect, const AvatarSpec &spec, const QString &title,
                                      const QString &subtitle, bool hovered) const {
    const auto &t = theme::AppTheme::active();
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, t.colors.surface);
    if (hovered) p.fillRect(rect, t.isDark() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));
    AvatarPainter::paint(p, QRectF(rect.left() + 16, rect.top() + (rect.height() - kAvatar) / 2.0, kAvatar, kAvatar), spec,
                         spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
    const int left = rect.left() + 16 + kAvatar + 12, width = std::max(0, rect.right() - 16 - left);
    const QFont titleFont = theme::appFont(16, QFont::Medium);
    const int top = rect.top() + (subtitle.isEmpty() ? (rect.height() - 22) / 2 : 11);
    p.setFont(titleFont);
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(left, top, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, width));
    if (!subtitle.isEmpty()) {
        const QFont subFont = theme::appFont(14);
        p.setFont(subFont);
        p.setPen(QColor::fromRgba(theme::kGrey));
        p.drawText(QRect(left, top + 24, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(subFont).elidedText(subtitle.simplified(), Qt::ElideRight, width));
    }
    p.restore();
}

void SearchResultList::paintMessage(QPainter &p, const QRect &rect, const MessageSearchHit &hit, bool hovered) const {
    const auto &t = theme::AppTheme::active();
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, t.colors.surface);
    if (hovered) p.fillRect(rect, t.isDark() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));
    AvatarSpec spec;
    spec.size = kAvatar;
    spec.name = hit.chatName;
    spec.imageUrl = hit.chatAvatar;
    spec.colorId = hit.chatId;
    AvatarPainter::paint(p, QRectF(rect.left() + 16, rect.top() + 10, kAvatar, kAvatar), spec,
                         spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
    const int left = rect.left() + 16 + kAvatar + 12, right = rect.right() - 16;
    const QString time = LocalSearch::timeLabel(hit.createdAt, _now());
    const QFont timeFont = theme::appFont(12);
    const int timeW = time.isEmpty() ? 0 : QFontMetrics(timeFont).horizontalAdvance(time);
    if (!time.isEmpty()) {
        p.setFont(timeFont);
        p.setPen(QColor::fromRgba(theme::kGrey));
        p.drawText(QRect(right - timeW, rect.top() + 8, timeW, 22), Qt::AlignRight | Qt::AlignVCenter, time);
    }
    const QFont nameFont = theme::appFont(16, QFont::Medium);
    const int nameW = std::max(0, right - left - (timeW ? timeW + 8 : 0));
    p.setFont(nameFont);
    p.setPen(t.colors.onSurface);
    const QString name = hit.chatName.isEmpty() ? _texts.get(u"unknown_chat") : hit.chatName;
    p.drawText(QRect(left, rect.top() + 8, nameW, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, nameW));

    // Two lines of "sender: text", the first match of the query drawn in the primary colour.
    const QString prefix = hit.senderName.isEmpty() ? QString() : hit.senderName + QStringLiteral(": ");
    QString line = prefix + hit.text;
    line.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(line, theme::appFont(14));
    QList<QTextLayout::FormatRange> formats;
    if (const auto match = LocalSearch::firstMatch(hit.text, _query)) {
        QTextLayout::FormatRange range;
        range.start = int(prefix.size()) + match->first;
        range.length = match->second;
        range.format.setForeground(t.colors.primary);
        range.format.setFontWeight(QFont::DemiBold);
        formats.append(range);
    }
    layout.setFormats(formats);
    const int width = std::max(0, right - left);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    bool more = false;
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        if (lines == 2) {
            more = true;
            l.setLineWidth(width);
            l.setPosition(QPointF(0, y));
            break;
        }
        l.setLineWidth(width - (lines == 1 ? QFontMetrics(theme::appFont(14)).horizontalAdvance(QStringLiteral("…")) : 0));
        l.setPosition(QPointF(0, y));
        y += l.height();
        ++lines;
    }
    layout.endLayout();
    p.setPen(QColor::fromRgba(theme::kGrey));
    const QPointF origin(left, rect.top() + 32);
    p.setClipRect(QRectF(rect.left(), origin.y(), rect.width(), y), Qt::IntersectClip);
    layout.draw(&p, origin);
    if (more && layout.lineCount() >= 2) {
        const QTextLine last = layout.lineAt(1);
        p.setFont(theme::appFont(14));
        p.drawText(QPointF(origin.x() + last.naturalTextWidth(), origin.y() + last.y() + last.ascent()), QStringLiteral("…"));
    }
    p.restore();
}

} // namespace lirune
