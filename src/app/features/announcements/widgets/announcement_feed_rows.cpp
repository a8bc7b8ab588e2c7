/*
 * Feeds the virtual list with the rows of the announcement feed: a header, day dividers, cards and
 * a closing space, or a notice when there are no messages. A row holds its kind and an index into
 * the messages, which stay newest first while the rows run oldest first. The view asks for heights
 * and painting separately, so measureRow() and paintCard() must add up the same parts. Painting
 * also has side effects: it starts a card's entrance, and it can start a picture load, as
 * measuring can too; a finished load makes the view measure again.
 */
#include "features/announcements/widgets/announcement_feed_rows.h"

#include "core/async/scheduler.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "features/announcements/utils/announcement_texts.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"

#include <QCoroTask>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace lirune {
namespace {
constexpr int kFeedCardPad = 14;
constexpr int kFeedFooter = 30;

QFont announcementTextFont() { return theme::appFont(15); }

// The box is 100000 px tall so that the wrapped height is not limited. Font and wrapping must be
// those paintCard() draws with, or text would be cut off or leave a gap.
int announcementTextHeight(const QString &text, int width) {
    if (text.isEmpty()) return 0;
    return QFontMetrics(announcementTextFont())
        .boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text)
        .height();
}
} // namespace

// The time is read through a function, so labels and ages follow the scheduler's clock at each
// call.
AnnouncementFeedRows::AnnouncementFeedRows(ui::VirtualListView *view, QString title)
    : _view(view), _title(std::move(title)), _now([] { return scheduler().now(); }) {}

AnnouncementFeedRows::~AnnouncementFeedRows() = default;

void AnnouncementFeedRows::setMessages(QList<MessageItem> newestFirst) {
    // Taken before the rows change, because it describes a place among the old ones.
    const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
    _messages = std::move(newestFirst);
    _rows.clear();
    _rows.push_back(Row{Kind::header, -1});
    const int n = int(_messages.size());
    if (n == 0) _rows.push_back(Row{Kind::empty, -1});
    for (int i = 0; i < n; ++i) {
        const int index = n - 1 - i; // oldest at the top
        // The message at index + 1 is the next older one. The oldest has none, and testing i == 0
        // first keeps the index in range. With index 2 on 4 March and 1 and 0 on 5 March, the rows
        // are header, divider, card 2, divider, card 1, card 0, space.
        if (i == 0 || AnnouncementTexts::differentDay(_messages[index].createdAt, _messages[index + 1].createdAt))
            _rows.push_back(Row{Kind::divider, index});
        _rows.push_back(Row{Kind::card, index});
    }
    if (n > 0) _rows.push_back(Row{Kind::space, -1});
    _view->reload(anchor);
}

// Gives nothing for a card that has not been painted yet. A start that still lies ahead makes the
// quotient negative, which is clamped to 0.
std::optional<double> AnnouncementFeedRows::entranceProgress(const QString &messageId) const {
    const auto it = _entranceStart.constFind(messageId);
    if (it == _entranceStart.constEnd()) return std::nullopt;
    return std::clamp(double(scheduler().nowMs() - *it) / double(kEntranceMs), 0.0, 1.0);
}

// Registers the card's start time the first time it is painted and returns its progress. Times are
// kept by message id and outlast setMessages(), so a card that has entered does not do so again
// when the list is replaced.
double AnnouncementFeedRows::entranceAt(int row) const {
    const Row &r = _rows[size_t(row)];
    const QString &id = _messages[r.message].id;
    auto it = _entranceStart.constFind(id);
    if (it == _entranceStart.constEnd()) {
        // Counted from the oldest card, so the cards start one after another from the top:
        // position 0 at once, position 2 two steps later.
        const int position = int(_messages.size()) - 1 - r.message;
        const qint64 start = scheduler().nowMs() + kEntranceStepMs * position;
        it = _entranceStart.insert(id, start);
        _entranceEnd = std::max(_entranceEnd, start + kEntranceMs);
        // One ticker serves all cards. It repaints the viewport until the latest end is reached,
        // which further cards can push back while it runs.
        if (!_entranceTicker.isActive()) {
            QPointer<QWidget> viewport(_view->viewport());
            _entranceTicker = scheduler().periodic(ui::Animator::kFrameMs, [this, viewport] {
                if (viewport) viewport->update();
                if (scheduler().nowMs() >= _entranceEnd) _entranceTicker.cancel();
            });
        }
    }
    // The id was found or inserted above, so there is a value to dereference.
    return *entranceProgress(id);
}

QStringList AnnouncementFeedRows::displayTexts() const {
    QStringList out;
    // Read once, so that the labels of one call are all measured against the same moment.
    const Timestamp now = _now();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    for (const Row &r : _rows) {
        if (r.kind == Kind::divider) out << AnnouncementTexts::dividerLabel(_messages[r.message].createdAt, now, texts);
        if (r.kind == Kind::card) out << AnnouncementTexts::cardTime(_messages[r.message].createdAt, now, texts);
        if (r.kind == Kind::empty) out << texts.get(u"no_announcements");
    }
    return out;
}

// Built from the message id and not from the row number, so a message keeps its key when rows are
// added before it. The kind is mixed in because a divider and a card can refer to the same
// message.
quint64 AnnouncementFeedRows::rowKey(int row) const {
    const Row &r = _rows[size_t(row)];
    if (r.message < 0) return quint64(r.kind) + 1;
    return qHash(_messages[r.message].id) * 8 + quint64(r.kind);
}

// Must hold before picture() is called, which dereferences the address without a test of its own.
bool AnnouncementFeedRows::hasPicture(const MessageItem &m) const {
    return m.type == MessageItemType::image && m.mediaUrl && !m.mediaUrl->isEmpty();
}

int AnnouncementFeedRows::measureRow(int row, int width) const {
    const Row &r = _rows[size_t(row)];
    switch (r.kind) {
    case Kind::header: return kHeaderHeight;
    case Kind::divider: return kDividerHeight;
    // Fills the view below the header, but stays at least 200 px high so that the icon and text
    // fit in a low window.
    case Kind::empty: return std::max(200, _view->viewport()->height() - kHeaderHeight);
    case Kind::space: return kBottomSpace;
    case Kind::card: break;
    }
    const MessageItem &m = _messages[r.message];
    const int inner = width - 2 * kSide - 2 * kFeedCardPad;
    // The 12 are the 6 px that paintCard() leaves free above and below the card. Text 40 px high
    // gives 56 + 48 = 104: the card is 92 px, the text with its gap ends at 62, and there the 30
    // px footer begins.
    int h = kFeedCardPad + kFeedFooter + 12;
    if (!m.content.isEmpty()) h += announcementTextHeight(m.content, inner) + 8;
    if (hasPicture(m)) {
        const QImage img = picture(m, width - 2 * kSide);
        // A picture of 800 by 600 on a card 400 px wide takes 300 px. Until it is loaded the fixed
        // box stands in, and the reload after loading corrects the height.
        h += img.isNull() ? kImageBox : int(double(img.height()) * (width - 2 * kSide) / std::max(1, img.width()));
        h += 8;
    }
    return h;
}

// Returns the cached picture, or a null image while it is loading or after it failed. Both
// measuring and painting call this, so _loading keeps a second load of the same address from
// starting.
QImage AnnouncementFeedRows::picture(const MessageItem &m, int) const {
    const QString url = *m.mediaUrl;
    // Lookup, failure test and load must use the same size; paintCard() repeats it for its own
    // failure test.
    const QSize px(kImageDecodeWidth, 0);
    QImage img = NetworkImages::cached(url, px);
    if (!img.isNull() || NetworkImages::failed(url, px) || _loading.value(url)) return img;
    _loading.insert(url, true);
    QPointer<QWidget> viewport(_view->viewport());
    // The values are passed as arguments and not captured: a coroutine keeps its parameters, while
    // the captures would vanish with the temporary lambda at the first suspension.
    [](QPointer<QWidget> viewport, ui::VirtualListView *view, QString url, QSize px,
       QHash<QString, bool> *loading) -> QCoro::Task<void> {
        auto task = NetworkImages::load(url, px);
        (void)co_await std::move(task);
        // The list may have been closed during the load. The plain pointers are used just when the
        // viewport still exists.
        if (!viewport) co_return;
        // Removed before the reload, which may ask for this picture again; a load that failed is
        // then held back by the failure test instead.
        loading->remove(url);
        view->reload(view->captureAnchor(), {});
    }(viewport, _view, url, px, &_loading);
    return img;
}

void AnnouncementFeedRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const Row &r = _rows[size_t(row)];
    const auto &t = theme::AppTheme::active();
    const QColor grey = QColor::fromRgba(theme::kGrey);
    // Encloses clip, opacity and shift, so that none of them reaches the next row. The cases below
    // leave by break and not by return for this reason.
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, t.pageBackground);
    switch (r.kind) {
    case Kind::header: paintHeader(p, rect); break;
    case Kind::divider: {
        const QString label = AnnouncementTexts::dividerLabel(_messages[r.message].createdAt, _now(), i18n::currentTexts());
        const QFont font = theme::appFont(12);
        // Leaves 12 px on either side of the label. In a row 400 px wide, a label of 56 gives 80,
        // and each line ends 160 px from its edge.
        const int w = QFontMetrics(font).horizontalAdvance(label) + 24;
        const int cy = rect.center().y();
        p.fillRect(QRectF(rect.left() + kSide, cy, (rect.width() - w) / 2.0 - kSide, 0.5), grey);
        p.fillRect(QRectF(rect.left() + (rect.width() + w) / 2.0, cy, (rect.width() - w) / 2.0 - kSide, 0.5), grey);
        p.setFont(font);
        p.setPen(grey);
        p.drawText(rect, Qt::AlignCenter, label);
        break;
    }
    case Kind::card: {
        const double t = entranceAt(row);
        // The row keeps the plain background while the card waits its turn; the call above has
        // already set its start time.
        if (t <= 0.0) break;
        const double eased = ui::curves::easeOut(t);
        p.setOpacity(eased);
        // The card begins lower and rises into place: at an eased value of 0.5 half of the shift
        // is left. The clip was set before the shift, so what hangs below the row is cut off.
        p.translate(0, kEntranceRise * rect.height() * (1.0 - eased));
        paintCard(p, rect, _messages[r.message]);
        break;
    }
    case Kind::empty: {
        LineIcons::paint(p, LineIcon::photoLibrary, QRectF(rect.center().x() - 28, rect.top() + 40, 56, 56), grey);
        p.setFont(theme::appFont(15));
        p.setPen(grey);
        p.drawText(QRect(rect.left(), rect.top() + 108, rect.width(), 24), Qt::AlignCenter, i18n::currentTexts().get(u"no_announcements"));
        break;
    }
    case Kind::space: break;
    }
    p.restore();
}

// Laid out by fixed offsets from the top: badge 24 to 96, title 106 to 136, intro 142 to 186,
// capsule 196 to 222. A change here has to stay within kHeaderHeight, as measureRow() does not
// look at the content.
void AnnouncementFeedRows::paintHeader(QPainter &p, const QRect &rect) const {
    const auto &t = theme::AppTheme::active();
    const QRectF badge(rect.center().x() - 36, rect.top() + 24, 72, 72);
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.primary);
    p.drawEllipse(badge);
    ChatListIcons::paint(p, ChatListIcon::megaphone, badge.adjusted(20, 20, -20, -20), Qt::white);
    p.setFont(theme::appFont(22, QFont::Bold));
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(rect.left(), rect.top() + 106, rect.width(), 30), Qt::AlignCenter, _title);
    p.setFont(theme::appFont(14));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(rect.left() + 32, rect.top() + 142, rect.width() - 64, 44), Qt::AlignHCenter | Qt::TextWordWrap,
               i18n::currentTexts().get(u"announcement_feed_intro"));
    const QString capsule = i18n::currentTexts().get(u"announcement_feed_capsule");
    const QFont capsuleFont = theme::appFont(12);
    // Room for the lock, which ends 24 px from the left, for the text from 28 px on, and for 8 px
    // at the right.
    const int cw = QFontMetrics(capsuleFont).horizontalAdvance(capsule) + 40;
    const QRectF pill(rect.center().x() - cw / 2.0, rect.top() + 196, cw, 26);
    QColor fill = t.colors.primary;
    fill.setAlphaF(0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, 13, 13);
    LineIcons::paint(p, LineIcon::lock, QRectF(pill.left() + 10, pill.center().y() - 7, 14, 14), t.colors.primary);
    p.setFont(capsuleFont);
    p.setPen(t.colors.primary);
    p.drawText(pill.adjusted(28, 0, -8, 0), Qt::AlignCenter, capsule);
}

// Draws from the top down with a running y, while the footer is placed from the bottom edge. Steps
// added here need the same height in measureRow().
void AnnouncementFeedRows::paintCard(QPainter &p, const QRect &rect, const MessageItem &m) const {
    const auto &t = theme::AppTheme::active();
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const QRectF card(rect.left() + kSide, rect.top() + 6, rect.width() - 2 * kSide, rect.height() - 12);
    QPainterPath shape;
    shape.addRoundedRect(card, t.card.radius, t.card.radius);
    p.fillPath(shape, t.isDark() ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white));
    p.save();
    // Rounds the corners of the picture. Intersecting keeps the row's own clip in force, and the
    // restore after the picture lifts the rounded one again.
    p.setClipPath(shape, Qt::IntersectClip);
    double y = card.top();
    if (hasPicture(m)) {
        const QImage img = picture(m, int(card.width()));
        if (!img.isNull()) {
            const double h = double(img.height()) * card.width() / std::max(1, img.width());
            p.drawImage(QRectF(card.left(), y, card.width(), h), img);
            y += h;
        } else {
            const QRectF box(card.left(), y, card.width(), kImageBox);
            p.fillRect(box, t.isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xEE, 0xEE, 0xEE));
            // Tells a failed load from one still under way, since both come back as a null image.
            const bool broken = NetworkImages::failed(*m.mediaUrl, QSize(kImageDecodeWidth, 0));
            LineIcons::paint(p, broken ? LineIcon::brokenImage : LineIcon::image,
                             QRectF(box.center().x() - 16, box.center().y() - 16, 32, 32), grey);
            y += kImageBox;
        }
        y += 8;
    } else {
        y += kFeedCardPad;
    }
    p.restore();
    const double inner = card.width() - 2 * kFeedCardPad;
    if (!m.content.isEmpty()) {
        // The width equals the one measureRow() uses, so the lines break at the same places and
        // the text fits the measured height.
        const int h = announcementTextHeight(m.content, int(inner));
        p.setFont(announcementTextFont());
        p.setPen(t.colors.onSurface);
        p.drawText(QRectF(card.left() + kFeedCardPad, y, inner, h), Qt::TextWordWrap, m.content);
        y += h + 8;
    }
    const double footer = card.bottom() - kFeedFooter;
    p.setFont(theme::appFont(12));
    p.setPen(grey);
    LineIcons::paint(p, LineIcon::bell, QRectF(card.left() + kFeedCardPad, footer + 8, 14, 14), grey);
    p.drawText(QRectF(card.left() + kFeedCardPad + 18, footer, inner / 2, kFeedFooter), Qt::AlignLeft | Qt::AlignVCenter,
               AnnouncementTexts::cardTime(m.createdAt, _now(), i18n::currentTexts()));
    const QString views = AnnouncementTexts::countText(AnnouncementTexts::viewFigure(m.id), i18n::currentTexts());
    // Measured with the footer font set above. The views are placed from the right: with the edge
    // at 370 and a text of 30, the figure starts at 340 and the eye at 322.
    const double vw = QFontMetricsF(p.font()).horizontalAdvance(views);
    const double right = card.right() - kFeedCardPad;
    p.drawText(QRectF(right - vw, footer, vw, kFeedFooter), Qt::AlignRight | Qt::AlignVCenter, views);
    LineIcons::paint(p, LineIcon::eye, QRectF(right - vw - 18, footer + 8, 14, 14), grey);
}

} // namespace lirune
