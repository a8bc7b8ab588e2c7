/*
 * Turns search hits into painted rows of varying height. The view asks for a row's height first
 * and later has it painted into a rectangle; both steps rely on the same count of text lines, so
 * that the text fits and sits centred. Avatar pictures come from a shared store whose callback
 * repaints the viewport.
 */
#include "features/contacts/widgets/search_result_rows.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace lirune {
namespace {
constexpr int kResultPad = 12;
constexpr int kResultNameH = 22;
constexpr int kResultLineH = 19;

// The conditions here must match those in paintRow(), or the measured height and the drawn lines
// drift apart. The default language of memberLine() does no harm, since only emptiness is tested.
int resultLineCount(const SearchResult &r) {
    int n = 0;
    if (r.username && !r.username->isEmpty()) ++n;
    if (!SearchResultRows::memberLine(r).isEmpty()) ++n;
    if (r.bio && !r.bio->isEmpty()) ++n;
    return n;
}
} // namespace

SearchResultRows::SearchResultRows(ui::VirtualListView *view)
    : _view(view), _pictures([view] { view->viewport()->update(); }) {}

SearchResultRows::~SearchResultRows() = default;

// The list is replaced before reset(), so whatever the view asks from then on is answered from the
// new hits.
void SearchResultRows::setResults(QList<SearchResult> results) {
    _results = std::move(results);
    _view->reset();
}

// Users and counts of zero or less give an empty string, which drops the line. Whatever is neither
// user nor group counts subscribers.
QString SearchResultRows::memberLine(const SearchResult &r, const i18n::AppLocalizations &texts) {
    if (r.isUser() || r.memberCount <= 0) return {};
    return QString::number(r.memberCount) + QLatin1Char(' ') +
           texts.get(r.isGroup() ? u"members_count" : u"subscribers");
}

// Mixing in the row number keeps keys apart when the same hit occurs twice: at rows 0 and 3 they
// are h and h ^ 3. A hit that moves therefore changes its key.
quint64 SearchResultRows::rowKey(int row) const { return qHash(_results[row].type + u':' + _results[row].id) ^ quint64(row); }

// The avatar with its padding sets a minimum of 76. With no or one extra line the text needs 46 or
// 65, so 76 holds; two lines give 84 and three give 103. Width plays no part because no text
// wraps.
int SearchResultRows::measureRow(int row, int) const {
    return std::max(kAvatar + 2 * kResultPad, 2 * kResultPad + kResultNameH + resultLineCount(_results[row]) * kResultLineH);
}

void SearchResultRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const {
    const SearchResult &r = _results[row];
    const auto &t = theme::AppTheme::active();
    const bool dark = t.isDark();
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, t.colors.surface);
    if (state.hovered) p.fillRect(rect, dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));

    const QRectF avatar(rect.left() + 16, rect.top() + (rect.height() - kAvatar) / 2.0, kAvatar, kAvatar);
    AvatarSpec spec;
    spec.name = r.name;
    spec.imageUrl = r.avatar.value_or(QString());
    spec.size = kAvatar;
    AvatarPainter::paint(p, avatar, spec, spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
    if (!r.isUser()) {
        // The badge reaches 2 px past the avatar's corner, and its 14 px icon leaves a 4 px rim of
        // the disc.
        const QRectF badge(avatar.right() - 20, avatar.bottom() - 20, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? Qt::black : Qt::white);
        p.drawEllipse(badge);
        ChatListIcons::paint(p, r.isGroup() ? ChatListIcon::group : ChatListIcon::megaphone,
                             QRectF(badge.center().x() - 7, badge.center().y() - 7, 14, 14), t.colors.primary);
    }

    const int left = int(avatar.right()) + 12;
    // The text ends 6 px before the chevron, which starts 30 px from the right edge.
    const int right = rect.right() - 36;
    const int width = std::max(0, right - left);
    const int lines = resultLineCount(r);
    // Centres the name and its lines as one block: in an 84 px row with two lines, (84 - 22 - 38)
    // / 2 starts the name 12 px down.
    int y = rect.top() + (rect.height() - kResultNameH - lines * kResultLineH) / 2;
    const QFont nameFont = theme::appFont(16, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(left, y, width, kResultNameH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(r.name, Qt::ElideRight, width));
    y += kResultNameH;
    if (r.username && !r.username->isEmpty()) {
        p.setFont(theme::appFont(14));
        p.setPen(t.colors.primary);
        p.drawText(QRect(left, y, width, kResultLineH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("@") + *r.username);
        y += kResultLineH;
    }
    const QFont smallFont = theme::appFont(13);
    p.setFont(smallFont);
    p.setPen(QColor::fromRgba(theme::kGrey));
    if (const QString members = memberLine(r, i18n::currentTexts()); !members.isEmpty()) {
        p.drawText(QRect(left, y, width, kResultLineH), Qt::AlignLeft | Qt::AlignVCenter, members);
        y += kResultLineH;
    }
    if (r.bio && !r.bio->isEmpty())
        p.drawText(QRect(left, y, width, kResultLineH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(smallFont).elidedText(*r.bio, Qt::ElideRight, width));
    LineIcons::paint(p, LineIcon::chevronRight, QRectF(rect.right() - 30, rect.center().y() - 10, 20, 20),
                     QColor::fromRgba(theme::kGrey));
    p.restore();
}

} // namespace lirune
