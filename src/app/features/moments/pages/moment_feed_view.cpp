/*
 * Paints the moments feed as a two-column waterfall inside one scroll area, with no widget per
 * card. relayout() turns the feed's list into card records in content coordinates, and painting,
 * hit testing and picture loading look up the records near the viewport through cardsIn(). Still
 * cards are drawn from cached pixmaps and moving ones are painted live, while a 16 ms tick runs
 * only as long as something visible moves. Feed signals lead to a full layout, a single-card
 * update or a change of footer and empty state. Card indexes and references hold only until the
 * next relayout, so delayed work refers to cards by id or picture key.
 */
#include "features/moments/pages/moment_feed_view.h"

#include "core/i18n/live_texts.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/ui/pull_to_refresh.h"
#include "features/moments/providers/moment_notifier.h"
#include "features/moments/utils/waterfall_layout.h"
#include "features/moments/widgets/like_burst.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/progress_ring.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace lirune {

namespace {

constexpr int kFeedEmptyIcon = 64;

// Holds the notifier by shared pointer and never touches the view, so a refresh can finish after
// the view is gone.
QCoro::Task<void> feedPullRefresh(std::shared_ptr<MomentNotifier> feed) {
    HapticFeedback::medium();
    co_await feed->refresh();
}

// The callback captures the view, so it may run only while the view exists. The view owns the
// token, and lock() fails once the view has been destroyed.
QCoro::Task<void> feedLoadMore(std::shared_ptr<MomentNotifier> feed, std::weak_ptr<bool> alive,
                               std::function<void()> done) {
    co_await feed->loadMoreMoments();
    if (alive.lock()) done();
}

QCoro::Task<void> feedLoadCover(QString url, QSize px, std::weak_ptr<bool> alive,
                                std::function<void(const QImage &)> done) {
    const QImage image = co_await NetworkImages::load(url, px);
    if (alive.lock()) done(image);
}

QCoro::Task<void> feedLoadAvatar(QString url, int px, std::weak_ptr<bool> alive, std::function<void()> done) {
    const std::optional<QString> file = co_await AvatarImages::resolveFile(url);
    // The decoded picture is not passed on: visuals() reads it from the avatar cache when the card
    // is next painted. The callback runs even when no file could be found.
    if (file) co_await AvatarImages::decode(*file, px);
    if (alive.lock()) done();
}

// Tints the icon once and keeps it until another size is asked for. The returned reference points
// to that single cached pixmap, so a call with another size changes what it shows.
const QPixmap &feedEmptyPicture(int px) {
    static QPixmap tinted;
    if (tinted.isNull() || tinted.width() != px) {
        QImage source(QStringLiteral(":/assets/icons/tab_moments_active.png"));
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!source.isNull()) p.drawImage(QRect(0, 0, px, px), source);
        // SourceIn keeps the icon's alpha and replaces its colours, so the fill takes on the
        // icon's shape. If the picture could not be read, the image is fully transparent and stays
        // so.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), MomentPalette::of(false).accent);
        p.end();
        tinted = QPixmap::fromImage(image);
    }
    return tinted;
}

} // namespace

MomentFeedView::MomentFeedView(std::shared_ptr<MomentNotifier> feed, QWidget *parent)
    : QAbstractScrollArea(parent), _feed(std::move(feed)) {
    setObjectName(QStringLiteral("momentFeedView"));
    // The footer line is kept as text: it is set again in the new language.
    i18n::LiveTexts::of(this)->onChange([this] {
        // onStateChanged returns early when the footer is unchanged. Clearing it first makes an
        // existing line count as changed, so the text and the scroll range are set again.
        _footer.clear();
        onStateChanged();
        viewport()->update();
    });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt no longer clears the viewport before painting, so paintEvent has to fill the whole dirty
    // area itself, which it does first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    // A thin bar over the cards' edge instead of a column of its own.
    _overlayBar = new QScrollBar(Qt::Vertical, this);
    _overlayBar->setObjectName(QStringLiteral("momentFeedScrollBar"));
    _overlayBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:8px;margin:0;}"
        "QScrollBar::handle:vertical{background:rgba(128,128,128,110);border-radius:3px;min-height:32px;margin:2px 1px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
    _overlayBar->hide();
    // The built-in bar is hidden but still holds the scroll position, and the overlay bar mirrors
    // it. The blocker in the other direction keeps a mirrored value from being sent back.
    connect(_overlayBar, &QScrollBar::valueChanged, this, [this](int v) { verticalScrollBar()->setValue(v); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, _overlayBar, [this](int v) {
        const QSignalBlocker block(_overlayBar);
        _overlayBar->setValue(v);
    });
    // The refresh function captures the notifier rather than the view. Only the repaint callback
    // needs the view, which owns the pull object.
    _pull = std::make_unique<ui::PullToRefresh>([feed = _feed] { return feedPullRefresh(feed); },
                                                [this] { viewport()->update(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
    connect(_feed.get(), &MomentNotifier::structureChanged, this, [this] { relayout(); });
    connect(_feed.get(), &MomentNotifier::momentChanged, this, [this](const QString &id) { onMomentChanged(id); });
    connect(_feed.get(), &MomentNotifier::stateChanged, this, [this] { onStateChanged(); });
    // The state comes first because it decides between the grid and the empty notice, which
    // relayout() needs for the scroll range.
    onStateChanged();
    relayout();
}

MomentFeedView::~MomentFeedView() { *_alive = false; }

void MomentFeedView::setDark(bool dark) {
    if (_dark == dark) return;
    _dark = dark;
    // Buffers contain painted colours and must go with the old theme. The geometry does not depend
    // on the theme, so no new layout is needed.
    _buffers.clear();
    viewport()->update();
}

void MomentFeedView::setTopInset(int inset) {
    if (_topInset == inset) return;
    _topInset = inset;
    // Only positions change here. The width is the same, so relayout() reuses the geometry and the
    // buffers of unchanged cards.
    relayout();
}

int MomentFeedView::gridTop() const { return _topInset + kGap; }

int MomentFeedView::gridWidth() const { return std::max(0, viewport()->width() - 2 * kSidePadding); }

// With the grid shown, the footer follows the cards. In the empty state it is placed so that,
// without a footer line, contentHeight() comes out as the viewport height and there is nothing to
// scroll, provided the viewport is tall enough.
qint64 MomentFeedView::footerTop() const {
    if (_showGrid) return gridTop() + _gridHeight + kGap;
    return std::max<qint64>(gridTop(), viewport()->height() - kBottomBlank);
}

qint64 MomentFeedView::contentHeight() const {
    return footerTop() + (_footer.isEmpty() ? 0 : kFooterHeight) + kBottomBlank;
}

QString MomentFeedView::cardId(int index) const { return _cards.at(size_t(index)).id; }

// Stored rectangles are in content coordinates; subtracting the scroll position gives viewport
// coordinates. The index must be in range, as at() throws otherwise.
QRect MomentFeedView::cardRect(int index) const {
    return _cards.at(size_t(index)).rect.translated(0, -verticalScrollBar()->value());
}

// The reference points into _cards and is valid only until the cards are next changed.
const WaterfallCardGeometry &MomentFeedView::cardGeometry(int index) const { return _cards.at(size_t(index)).geometry; }

bool MomentFeedView::isShowingEmptyState() const { return !_showGrid; }

QString MomentFeedView::footerText() const { return _footer; }

std::optional<double> MomentFeedView::burstValue(const QString &momentId) const {
    const auto it = _bursts.find(momentId);
    if (it == _bursts.end()) return std::nullopt;
    return LikeBurst::value(scheduler().nowMs() - it->second.startMs, LikeBurst::kCardGrowMs);
}

// Rebuilds the cards, both column lists and the id index together, because they refer to each
// other by position. Unchanged moments keep their geometry and buffer, so adding a page of moments
// costs only the new cards.
void MomentFeedView::relayout() {
    ++_layoutPasses;
    const QList<Moment> &moments = _feed->state().moments;
    const int width = gridWidth();
    const int columnWidth = WaterfallLayout::columnWidthFor(width, kGap);
    // These pointers refer to the present _cards, which must stay untouched until the new cards
    // are complete.
    QHash<QString, const Card *> old;
    // Geometry is reusable only at the same width. After a width change the map stays empty and
    // each card is measured again.
    if (width == _layoutWidth)
        for (const Card &c : _cards) old.insert(c.id, &c);
    std::vector<Card> next;
    next.reserve(size_t(moments.size()));
    QList<int> heights;
    heights.reserve(moments.size());
    for (const Moment &m : moments) {
        Card card;
        card.id = m.id;
        const Card *before = old.value(m.id);
        // The comparison covers the moment's content, not just its id, so an edited moment is
        // measured afresh and loses its old buffer.
        if (before && *before->moment == m) {
            card.geometry = before->geometry;
            card.moment = before->moment;
        } else {
            card.geometry = WaterfallMomentCard::layout(m, columnWidth);
            card.moment = std::make_shared<const Moment>(m);
            _buffers.remove(m.id);
        }
        // Done for reused cards too, because the cover's pixel size also depends on the screen's
        // pixel ratio, which can change without a change of width.
        setCover(card);
        heights.append(card.geometry.height);
        next.push_back(std::move(card));
    }
    const WaterfallLayout placed = WaterfallLayout::place(heights, width, kGap);
    _columns.assign(2, {});
    _indexOf.clear();
    for (size_t i = 0; i < next.size(); ++i) {
        next[i].rect = placed.cards[qsizetype(i)].translated(kSidePadding, gridTop());
        // Left cards start exactly at kSidePadding, so a larger x means the right column. Indexes
        // are added in feed order, and cardsIn() relies on each column running from top to bottom.
        _columns[next[i].rect.x() > kSidePadding ? 1 : 0].push_back(int(i));
        // If an id occurs twice, the index keeps the first card, while both cards remain in _cards
        // and are drawn.
        if (!_indexOf.contains(next[i].id)) _indexOf.insert(next[i].id, int(i));
    }
    // The pointers in old are dangling from here on and must not be used below.
    _cards = std::move(next);
    _gridHeight = placed.height;
    _layoutWidth = width;
    // Pictures and bursts of cards that left go with them.
    for (auto it = _buffers.begin(); it != _buffers.end();) {
        if (_indexOf.contains(it.key())) ++it;
        else it = _buffers.erase(it);
    }
    std::erase_if(_bursts, [this](const auto &entry) { return !_indexOf.contains(entry.first); });
    for (auto it = _coverShownAt.begin(); it != _coverShownAt.end();) {
        if (_indexOf.contains(it.key())) ++it;
        else it = _coverShownAt.erase(it);
    }
    // Needs the new grid height, so it comes after all the fields are replaced.
    updateScrollRange();
    viewport()->update();
}

// Derives the three cover fields in order: the key is made from the URL and the pixel size
// together. A moment without a cover gets an empty key, which the other methods test for.
void MomentFeedView::setCover(Card &card) const {
    const auto url = WaterfallMomentCard::coverUrl(*card.moment);
    card.coverUrl = url.value_or(QString());
    card.coverPx = url ? WaterfallMomentCard::coverPixelSize(*card.moment, card.geometry, devicePixelRatioF()) : QSize();
    card.coverKey = url ? NetworkImages::keyOf(card.coverUrl, card.coverPx) : QString();
}

// The cheap path for a change to one moment, such as a like. An id that is not in the feed or not
// laid out is ignored.
void MomentFeedView::onMomentChanged(const QString &id) {
    const Moment *m = _feed->state().find(id);
    const auto found = _indexOf.constFind(id);
    if (!m || found == _indexOf.constEnd()) return;
    for (Card &card : _cards) {
        if (card.id != id || *card.moment == *m) continue;
        WaterfallCardGeometry g = WaterfallMomentCard::layout(*m, card.geometry.width);
        // A new height moves the cards below it, so only a full layout will do. The card still
        // holds the old moment at this point, which lets relayout() see the difference and drop
        // the buffer. With the same height the card is replaced where it is.
        if (g.height != card.geometry.height) {
            relayout();
            return;
        }
        card.geometry = std::move(g);
        card.moment = std::make_shared<const Moment>(*m);
        setCover(card);
    }
    repaintCard(id);
}

void MomentFeedView::onStateChanged() {
    const MomentState &st = _feed->state();
    // A first load with no moments yet counts as grid, so the empty notice does not flash up
    // before the answer arrives.
    const bool grid = !st.moments.isEmpty() || st.isLoading;
    QString footer;
    // Loading comes before the end-of-list line. With neither, the footer is empty and takes no
    // height.
    if (st.isLoadingMore) footer = i18n::currentTexts().get(u"loading");
    else if (!st.hasMore && !st.moments.isEmpty()) footer = i18n::currentTexts().get(u"moment_all_loaded");
    // Changes to the moments themselves arrive through the other two signals, so there is nothing
    // left to do here when both values are the same.
    if (grid == _showGrid && footer == _footer) return;
    _showGrid = grid;
    _footer = footer;
    updateScrollRange();
    viewport()->update();
    updateTick();
}

void MomentFeedView::updateScrollRange() {
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Content of 1500 px in a 600 px viewport gives a maximum of 900. A smaller range can pull the
    // current value down, which fires valueChanged and with it checkPaging().
    bar->setRange(0, int(std::max<qint64>(0, contentHeight() - viewport()->height())));
    // The overlay bar is brought up to date silently, or its signals would write back into the bar
    // it copies.
    const QSignalBlocker block(_overlayBar);
    _overlayBar->setRange(0, bar->maximum());
    _overlayBar->setPageStep(bar->pageStep());
    _overlayBar->setSingleStep(bar->singleStep());
    _overlayBar->setValue(bar->value());
    const QRect vp = viewport()->geometry();
    // The bar begins below the top inset, so it is not covered by whatever the inset leaves room
    // for.
    _overlayBar->setGeometry(vp.right() - 8, vp.top() + _topInset, 8, std::max(0, vp.height() - _topInset));
    _overlayBar->setVisible(bar->maximum() > 0);
    _overlayBar->raise();
}

void MomentFeedView::checkPaging() {
    const QScrollBar *bar = verticalScrollBar();
    // Acts once the position is within kPagingDistance of the end. The flag keeps the many scroll
    // steps in that zone from each starting a request.
    if (bar->value() < bar->maximum() - kPagingDistance || _pagingFlag) return;
    const MomentState &st = _feed->state();
    if (st.isLoadingMore || !st.hasMore) return;
    // Set before the call because the coroutine starts running at once and may even finish before
    // returning. Setting it afterwards could then leave it on and stop paging for good.
    _pagingFlag = true;
    feedLoadMore(_feed, _alive, [this] { _pagingFlag = false; });
}

// Returns the cards touching a range of content rows, both ends included. Each column is searched
// by halving, which needs its bottom edges in ascending order.
std::vector<int> MomentFeedView::cardsIn(int top, int bottom) const {
    std::vector<int> out;
    for (const std::vector<int> &column : _columns) {
        // QRect::bottom() is the last row inside the card. One at top 100 with height 50 ends at
        // 149, so a range starting at 149 includes it and one starting at 150 does not.
        auto first = std::partition_point(column.begin(), column.end(),
                                          [&](int i) { return _cards[size_t(i)].rect.bottom() < top; });
        for (auto it = first; it != column.end() && _cards[size_t(*it)].rect.top() <= bottom; ++it) out.push_back(*it);
    }
    // The columns were collected one after the other; sorting puts the result back into feed
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

// Collects what can change between two paintings of the same card. It only looks into caches and
// never starts a load, so it can be called for each frame.
WaterfallCardVisuals MomentFeedView::visuals(const Card &card) const {
    WaterfallCardVisuals v;
    v.dark = _dark;
    const Moment &m = *card.moment;
    if (!card.coverKey.isEmpty()) {
        v.cover = NetworkImages::cachedByKey(card.coverKey);
        v.coverFailed = v.cover.isNull() && NetworkImages::failedByKey(card.coverKey);
        // Only covers that arrived through loadCover() have a start time and fade in: halfway
        // through kFadeMs the opacity is 0.5. A cover that was already cached has no entry and
        // skips the fade.
        if (const auto shown = _coverShownAt.constFind(card.id); shown != _coverShownAt.constEnd())
            v.coverOpacity = std::clamp(double(scheduler().nowMs() - *shown) / kFadeMs, 0.0, 1.0);
    }
    if (m.userAvatar && !m.userAvatar->isEmpty())
        if (const auto file = AvatarFileMemo::instance().existingFile(*m.userAvatar))
            v.avatar = AvatarImages::cached(*file, AvatarPainter::decodeSize(WaterfallMomentCard::kAvatarSize));
    if (const auto burst = _bursts.find(card.id); burst != _bursts.end())
        v.burstElapsedMs = scheduler().nowMs() - burst->second.startMs;
    return v;
}

// Decides between live painting and a buffer. A card moves during a like burst, while its cover is
// still awaited, or while the cover fades in; a failed cover stands still.
bool MomentFeedView::animates(const Card &card) const {
    if (_bursts.count(card.id)) return true;
    if (card.coverKey.isEmpty()) return false;
    if (NetworkImages::cachedByKey(card.coverKey).isNull()) return !NetworkImages::failedByKey(card.coverKey); // the spinner
    const auto shown = _coverShownAt.constFind(card.id);
    return shown != _coverShownAt.constEnd() && scheduler().nowMs() - *shown < kFadeMs;
}

// Meant for still cards only, since the picture is frozen until something removes it from
// _buffers. It is painted on first use.
QPixmap MomentFeedView::buffer(int index) {
    const Card &card = _cards[size_t(index)];
    if (const auto it = _buffers.constFind(card.id); it != _buffers.constEnd()) return *it;
    const qreal dpr = devicePixelRatioF();
    // The size is in device pixels: a 180 by 240 card at ratio 2 needs 360 by 480. With the ratio
    // set on the pixmap, the painter still works in the card's own units.
    QPixmap pm(QSize(card.rect.width(), card.rect.height()) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(MomentPalette::of(_dark).page);
    QPainter p(&pm);
    WaterfallMomentCard::paint(p, QPoint(0, 0), *card.moment, card.geometry, visuals(card));
    p.end();
    ++_cardRepaints;
    _buffers.insert(card.id, pm);
    return pm;
}

void MomentFeedView::paintEvent(QPaintEvent *event) {
    const MomentPalette pal = MomentPalette::of(_dark);
    QPainter p(viewport());
    p.fillRect(event->rect(), pal.page);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    if (_showGrid) {
        const std::vector<int> shown = cardsIn(top, bottom);
        QSet<QString> onScreen;
        for (int i : shown) {
            const Card &card = _cards[size_t(i)];
            // Recorded before the dirty-area test, so a visible card that needs no painting this
            // time still keeps its buffer.
            onScreen.insert(card.id);
            const QRect r = card.rect.translated(0, -top);
            if (!event->rect().intersects(r)) continue;
            if (animates(card)) {
                // The old buffer would show an earlier state once the movement ends, so it goes
                // now and a new one is made from the final look.
                _buffers.remove(card.id);
                WaterfallMomentCard::paint(p, r.topLeft(), *card.moment, card.geometry, visuals(card));
            } else {
                p.drawPixmap(r.topLeft(), buffer(i));
            }
        }
        // Buffers of cards that left the screen go.
        for (auto it = _buffers.begin(); it != _buffers.end();) {
            if (onScreen.contains(it.key())) ++it;
            else it = _buffers.erase(it);
        }
    } else {
        paintEmptyState(p, QRect(0, gridTop() - top, viewport()->width(), int(footerTop()) - gridTop()));
    }
    if (!_footer.isEmpty() && footerTop() - top < viewport()->height()) paintFooter(p, int(footerTop()) - top);
    // The indicator moves at half the pull distance: a pull of 60 px puts it 34 px below the
    // inset. It is drawn last, above the cards.
    if (_pull->isVisible())
        _pull->paint(p, QPointF(viewport()->width() / 2.0, _topInset + 4 + _pull->pullDistance() / 2), pal.accent,
                     pal.card);
    p.end();
    // Loads start from painting, so anything that scrolls near the viewport gets requested without
    // a separate scroll handler. The margin reaches above and below the visible rows.
    requestPictures(top - kPrefetchMargin, bottom + kPrefetchMargin);
    updateTick();
}

void MomentFeedView::paintEmptyState(QPainter &p, const QRect &area) {
    const MomentPalette pal = MomentPalette::of(_dark);
    // The icon ends at two fifths of the height. For an area from 0 to 500 the line is 200, the
    // icon covers rows 136 to 199 and the text begins at 211.
    const int centreY = area.top() + area.height() * 2 / 5;
    const QRect icon(area.center().x() - kFeedEmptyIcon / 2, centreY - kFeedEmptyIcon, kFeedEmptyIcon, kFeedEmptyIcon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(icon, feedEmptyPicture(kFeedEmptyIcon));
    p.setPen(pal.secondary);
    p.setFont(theme::appFont(15));
    p.drawText(QRect(area.left(), icon.bottom() + 12, area.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
               i18n::currentTexts().get(u"no_moments"));
}

void MomentFeedView::paintFooter(QPainter &p, int top) {
    const MomentPalette pal = MomentPalette::of(_dark);
    const QRect box(0, top, viewport()->width(), kFooterHeight);
    p.setFont(theme::appFont(13));
    if (_feed->state().isLoadingMore) {
        const int textWidth = p.fontMetrics().horizontalAdvance(_footer);
        // The ring takes 14 px and the gap after it 8, hence 22. Ring, gap and text are centred as
        // one block, so a 100 px text starts 39 px left of the centre.
        const int left = box.center().x() - (textWidth + 22) / 2;
        ProgressRing::paint(p, QRectF(left, box.center().y() - 7, 14, 14), pal.secondary, 2);
        p.setPen(pal.secondary);
        p.drawText(QRect(left + 22, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter, _footer);
    } else {
        p.setPen(pal.faint);
        p.drawText(box, Qt::AlignCenter, _footer);
    }
}

void MomentFeedView::requestPictures(int top, int bottom) {
    if (!_showGrid) return;
    for (int i : cardsIn(top, bottom)) {
        const Card &card = _cards[size_t(i)];
        const Moment &m = *card.moment;
        // A cover is requested only if it is not already on its way, not cached and not known to
        // have failed. Without these tests each repaint would ask again.
        if (!card.coverKey.isEmpty() && !_coverLoads.contains(card.coverKey) &&
            NetworkImages::cachedByKey(card.coverKey).isNull() && !NetworkImages::failedByKey(card.coverKey))
            loadCover(card.coverUrl, card.coverPx, card.coverKey);
        if (m.userAvatar && !m.userAvatar->isEmpty() && !_avatarLoads.contains(*m.userAvatar)) {
            const auto file = AvatarFileMemo::instance().existingFile(*m.userAvatar);
            const int px = AvatarPainter::decodeSize(WaterfallMomentCard::kAvatarSize);
            if (!file || AvatarImages::cached(*file, px).isNull()) loadAvatar(*m.userAvatar);
        }
    }
}

void MomentFeedView::loadCover(QString url, QSize px, QString key) {
    // Marked before the load starts, so that the callback can remove the mark even if it runs
    // immediately.
    _coverLoads.insert(key);
    feedLoadCover(url, px, _alive, [this, key](const QImage &image) {
        _coverLoads.remove(key);
        const qint64 now = scheduler().nowMs();
        for (const Card &card : _cards) {
            // Several cards can share one picture, so each card with this key is updated. Cards
            // are looked up now because the list may have been rebuilt during the load.
            if (card.coverKey != key) continue;
            // Only a picture that really arrived starts a fade. A failed one still repaints the
            // card, so the spinner gives way to the failed look.
            if (!image.isNull()) _coverShownAt.insert(card.id, now);
            repaintCard(card.id);
        }
    });
}

void MomentFeedView::loadAvatar(QString url) {
    _avatarLoads.insert(url);
    feedLoadAvatar(url, AvatarPainter::decodeSize(WaterfallMomentCard::kAvatarSize), _alive, [this, url] {
        // One author can have many cards, and all of those with this avatar are repainted. A
        // moment without an avatar never compares equal to the URL.
        for (const Card &card : _cards)
            if (card.moment->userAvatar == url) repaintCard(card.id);
        // Keep the URL marked: a failed avatar is not asked again in this view.
    });
}

// Drops the stale buffer and marks the card's area. The tick is checked as well, because the
// change may have started or ended a movement.
void MomentFeedView::repaintCard(const QString &id) {
    _buffers.remove(id);
    const int top = verticalScrollBar()->value();
    for (const Card &card : _cards)
        if (card.id == id) viewport()->update(card.rect.translated(0, -top));
    updateTick();
}

// Starts or stops the frame timer to match what is visible. Cards outside the viewport do not
// count, so a spinner that was scrolled away costs nothing.
void MomentFeedView::updateTick() {
    const int top = verticalScrollBar()->value();
    bool any = _showGrid && _feed->state().isLoadingMore;
    if (_showGrid && !any) {
        for (int i : cardsIn(top, top + viewport()->height())) {
            if (animates(_cards[size_t(i)])) {
                any = true;
                break;
            }
        }
    }
    if (!any) {
        _tick.cancel();
        return;
    }
    // A running timer is left alone; replacing it at each call would keep putting off its next
    // frame.
    if (_tick.isActive()) return;
    // Each frame marks only the moving cards and the loading footer, then checks whether it is
    // still needed. This is how the timer stops by itself after the last fade or burst.
    _tick = scheduler().periodic(16, [this] {
        const int t = verticalScrollBar()->value();
        for (int i : cardsIn(t, t + viewport()->height()))
            if (animates(_cards[size_t(i)])) viewport()->update(_cards[size_t(i)].rect.translated(0, -t));
        if (_feed->state().isLoadingMore && !_footer.isEmpty())
            viewport()->update(QRect(0, int(footerTop()) - t, viewport()->width(), kFooterHeight));
        updateTick();
    });
}

void MomentFeedView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes every card's measurements, so buffers and layout are redone. A change of
    // height alone only affects the scroll range.
    if (gridWidth() != _layoutWidth) {
        _buffers.clear();
        relayout();
    } else {
        updateScrollRange();
    }
}

void MomentFeedView::showEvent(QShowEvent *event) {
    QAbstractScrollArea::showEvent(event);
    if (gridWidth() != _layoutWidth) relayout();
}

void MomentFeedView::scrollContentsBy(int dx, int dy) {
    if (_pull->isVisible()) viewport()->update(); // the indicator stays put
    else viewport()->scroll(dx, dy);          // only the strip that comes into view is painted
}

int MomentFeedView::cardIndexAt(QPoint viewportPos) const {
    if (!_showGrid) return -1;
    const QPoint content = viewportPos + QPoint(0, verticalScrollBar()->value());
    // A range of one row leaves only the cards crossing that row, and the rectangle test then
    // settles the column. A point in a gap gives -1.
    for (int i : cardsIn(content.y(), content.y()))
        if (_cards[size_t(i)].rect.contains(content)) return i;
    return -1;
}

void MomentFeedView::tapLike(int index) { like(index); }

// The burst is set up before the feed is toggled, since the card's old state decides whether there
// is one: removing a like shows nothing.
void MomentFeedView::like(int index) {
    const Card &card = _cards.at(size_t(index));
    // Copied because toggling can rebuild the cards, after which the reference above is no longer
    // valid.
    const QString id = card.id;
    HapticFeedback::selection();
    if (!card.moment->isLiked) {
        Burst &burst = _bursts[id];
        burst.startMs = scheduler().nowMs();
        // The end is tied to the id, not to the index, which may belong to another card by then.
        burst.end = scheduler().singleShot(LikeBurst::kShownMs, [this, id] {
            _bursts.erase(id);
            repaintCard(id);
        });
        repaintCard(id);
    }
    _feed->toggleLike(id); // the card follows the feed, which flips at once
}

void MomentFeedView::pressLong() {
    // Set first, so that letting go of the button afterwards does not also count as a tap and open
    // the card.
    _longPressed = true;
    // The index was taken at press time and the feed may have become shorter since, so its range
    // is checked again.
    if (_pressIndex < 0 || _pressIndex >= cardCount()) return;
    HapticFeedback::medium();
    // The handler gets a copy, which stays intact if the feed changes while a menu is open.
    const Moment moment = *_cards[size_t(_pressIndex)].moment;
    if (onLongPress) onLongPress(moment, _pressGlobal);
}

void MomentFeedView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press only records where it began. Whether it becomes a tap, a long press or a pull is
    // settled by movement, time and release.
    _pressPos = event->position().toPoint();
    _pressGlobal = event->globalPosition().toPoint();
    _pressIndex = cardIndexAt(_pressPos);
    // Remembered from the start of the press: a drag that begins further down the feed never turns
    // into a pull.
    _pressAtTop = verticalScrollBar()->value() == 0;
    _pulling = false;
    _longPressed = false;
    if (_pressIndex >= 0) _longPress = scheduler().singleShot(kLongPressMs, [this] { pressLong(); });
    event->accept();
}

void MomentFeedView::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint delta = event->position().toPoint() - _pressPos;
    // Up to 8 px of combined movement still counts as holding still. A move of 5 across and 4 down
    // makes 9 and ends the long press.
    if (delta.manhattanLength() > 8) _longPress.cancel();
    if (_pressAtTop && !_longPressed && delta.y() > 8) _pulling = true;
    // Once begun, the pull follows the pointer both ways, so moving back up shortens it again.
    if (_pulling) _pull->dragTo(delta.y());
}

void MomentFeedView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _longPress.cancel();
    // The order matters: a pull ends the gesture first, then a finished long press swallows the
    // release, and only what remains can be a tap.
    if (_pulling) {
        _pulling = false;
        _pull->release();
        return;
    }
    if (_longPressed) return;
    const QPoint pos = event->position().toPoint();
    const int index = cardIndexAt(pos);
    // A tap must end on the card it started on and close to the starting point, otherwise it is
    // dropped.
    if (index < 0 || index != _pressIndex || (pos - _pressPos).manhattanLength() > 8) return;
    const Card &card = _cards[size_t(index)];
    // The hit test works from the card's own corner. A release at (30, 100) with the view scrolled
    // by 500 is (30, 600) in the content; for a card at (10, 560) that makes (20, 40).
    const QPoint local = pos + QPoint(0, verticalScrollBar()->value()) - card.rect.topLeft();
    switch (WaterfallMomentCard::hitTest(card.geometry, local)) {
    case WaterfallMomentCard::Hit::like: like(index); break;
    case WaterfallMomentCard::Hit::card:
        // Passes a fresh copy, since opening the moment may lead to changes that replace the card.
        if (onOpen) onOpen(Moment(*card.moment));
        break;
    case WaterfallMomentCard::Hit::none: break;
    }
}

void MomentFeedView::wheelEvent(QWheelEvent *event) {
    // A usual wheel notch reports 120, which gives 40 px and matches the bar's single step.
    // Devices that report pixels are taken at their word.
    const int dy = event->pixelDelta().isNull() ? event->angleDelta().y() / 3 : event->pixelDelta().y();
    // Only an upward turn at the very top feeds the pull; other wheel events scroll as usual.
    if (verticalScrollBar()->value() == 0 && dy > 0) {
        _pull->wheel(dy);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// A context menu request is treated as a finished long press. It fills in the same fields a press
// would, and cancels a pending timer so the menu does not open twice.
void MomentFeedView::contextMenuEvent(QContextMenuEvent *event) {
    const int index = cardIndexAt(event->pos());
    if (index < 0) return;
    _pressIndex = index;
    _pressGlobal = event->globalPos();
    _longPress.cancel();
    pressLong();
    event->accept();
}

} // namespace lirune
