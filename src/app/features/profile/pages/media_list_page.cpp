/*
 * Loads a chat's shared items page by page and paints them directly as the adapter of a virtual
 * list, without a widget per item. The constructor builds the bar, list, ring and empty view;
 * loadData then fills _items and scrolling near the end lets loadMore extend it. Both finish in
 * _refresh, which hands the list its new rows and picks which view shows. _onClick works back from
 * the painted geometry to the item under a tap, so the sizes in measureRow, paintRow and _onClick
 * must change together. A load can outlive the page, so it checks a guarded pointer after its
 * wait.
 */
#include "features/profile/pages/media_list_page.h"

#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/platform/media_playback.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/chat_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "shared/widgets/image_preview_page.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "features/profile/utils/media_list_texts.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirune {
namespace {

const QColor kMediaGrey(0x8E, 0x8E, 0x93);
constexpr int kMediaFileRow = 76;
constexpr int kMediaVoiceRow = 76;
// Height of one address line in a link card. measureRow, paintRow and _onClick all count in this
// unit; if one of them used another value, taps would land on the wrong address.
constexpr int kMediaLinkLine = 62;
constexpr int kMediaLoadingRow = 48;

QString mediaSender(const ChatMediaItem &item) { return item.senderName.value_or(QString()); }

// Reads a derived value of an item; a value of the wrong kind counts as absent.
template <typename F>
auto mediaRead(F &&f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception &) {
        // Converting from nullopt means f must return a std::optional. Exceptions not derived from
        // std::exception still pass through.
        return std::nullopt;
    }
}

// Measuring, painting and tapping a link row all take their addresses from here, so they agree on
// the number and order of lines. An item whose text can't be read is treated as having empty text.
QStringList mediaItemUrls(const ChatMediaItem &item) {
    return mediaListUrls(mediaRead([&] { return item.text(); }).value_or(QString()));
}

struct MediaFileBadge {
    QString label;
    QColor color;
};

// The generic kind leaves the label empty, which paintRow takes as the sign to draw the file icon
// instead of letters. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a new kind.
MediaFileBadge mediaFileBadge(MediaFileKind kind) {
    switch (kind) {
    case MediaFileKind::pdf: return {QStringLiteral("PDF"), QColor(0xE5, 0x39, 0x35)};
    case MediaFileKind::document: return {QStringLiteral("DOC"), QColor(0x1E, 0x88, 0xE5)};
    case MediaFileKind::table: return {QStringLiteral("XLS"), QColor(0x43, 0xA0, 0x47)};
    case MediaFileKind::slides: return {QStringLiteral("PPT"), QColor(0xFB, 0x8C, 0x00)};
    case MediaFileKind::archive: return {QStringLiteral("ZIP"), QColor(0x8D, 0x6E, 0x63)};
    case MediaFileKind::audio: return {QStringLiteral("♪"), QColor(0x8E, 0x24, 0xAA)};
    case MediaFileKind::video: return {QStringLiteral("▶"), QColor(0xD8, 0x1B, 0x60)};
    case MediaFileKind::picture: return {QStringLiteral("IMG"), QColor(0x00, 0x89, 0x7B)};
    case MediaFileKind::generic: break;
    }
    return {QString(), kMediaGrey};
}

} // namespace

MediaListPage::MediaListPage(QString chatId, QString titleKey, QString type, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _chatId(std::move(chatId)), _titleKey(std::move(titleKey)),
      _type(std::move(type)), _list(new ui::VirtualListView(this)),
      _ring(new ProgressRing(32, {}, 3, this)), _empty(new QWidget(this)), _emptyText(new QLabel(_empty)) {
    setObjectName(QStringLiteral("mediaListPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title and the empty line are the kind's own texts in the language of the moment.
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *bar = new PageTopBar(LineIcon::back, this);
    texts->bindTo(bar, _titleKey, &PageTopBar::setTitle);
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    column->addWidget(bar);
    _list->setObjectName(QStringLiteral("mediaList"));
    _list->setFrameShape(QFrame::NoFrame);
    // The adapter base is private, so this conversion only works inside the class. The list keeps
    // calling back into this page until the destructor detaches it.
    _list->setAdapter(this);
    _clicks = _list->onRowClicked([this](int row, QPoint pos) { _onClick(row, pos); });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    column->addWidget(_list, 1);
    // List, ring and empty view share the space under the bar with equal stretch; _refresh shows
    // one of them at a time, so the visible one gets all of it.
    column->addWidget(_ring, 1, Qt::AlignCenter);
    // The empty state: a large grey icon by kind over the kind's empty line ("暂无文件" ...).
    auto *emptyColumn = new QVBoxLayout(_empty);
    auto *icon = new QLabel(_empty);
    QPixmap pm(72, 72);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, 72, 72);
        if (_type == QLatin1String("media")) profileIcon(LineIcon::photoLibrary)(p, box, kMediaGrey);
        else if (_type == QLatin1String("link")) profileLinkIcon()(p, box, kMediaGrey);
        else if (_type == QLatin1String("voice")) profileMicIcon()(p, box, kMediaGrey);
        else profileFileIcon()(p, box, kMediaGrey);
    }
    icon->setPixmap(pm);
    icon->setAlignment(Qt::AlignCenter);
    _emptyText->setObjectName(QStringLiteral("mediaListEmpty"));
    _emptyText->setTextFormat(Qt::PlainText);
    texts->bindTo(_emptyText, QStringLiteral("media_empty_") + _titleKey, &QLabel::setText);
    // Rows paint their words straight from the current texts and have no label to bind, so a
    // language change has to repaint them. Row heights don't depend on the language, hence no
    // reload.
    texts->onChange([this] { _list->viewport()->update(); });
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:15px;"));
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch(1);
    column->addWidget(_empty, 1);
    // _isLoading starts true and _items empty, so this first call shows the ring and hides both
    // the list and the empty view.
    _refresh();
    (void)loadData();
}

MediaListPage::~MediaListPage() {
    *_alive = false;
    // The list is a child widget and is deleted by the QWidget base, after the adapter part of
    // this object is already gone. Detaching it here keeps it from calling a destroyed adapter.
    _list->setAdapter(nullptr);
    _player.reset(); // a note that plays stops with the page
}

// Every type string other than these three gives the grid, not just "media".
bool MediaListPage::_isGrid() const {
    return _type != QLatin1String("file") && _type != QLatin1String("link") && _type != QLatin1String("voice");
}

// isHidden() reflects the page's own setVisible calls, so the answer is right even while the page
// itself is not on screen.
QString MediaListPage::emptyText() const { return _empty->isHidden() ? QString() : _emptyText->text(); }

void MediaListPage::_refresh(const ui::VirtualListView::Anchor &anchor) {
    const bool noItems = _items.isEmpty();
    // The list learns the new rows before it is laid out again; with an
    // anchor taken before they changed, the rows in view stay where they are.
    _list->reload(anchor);
    // The ring is for a load with nothing to show yet. Once there are items, the extra last row
    // counted by rowCount signals that more are to come.
    _ring->setVisible(_isLoading && noItems);
    _empty->setVisible(!_isLoading && noItems);
    _list->setVisible(!noItems);
}

QCoro::Task<void> MediaListPage::loadData() {
    if (!_container) co_return;
    // The page can be deleted while the request is pending. After the co_await no member may be
    // touched until this pointer has been checked, on the exception path too.
    QPointer<MediaListPage> self(this);
    _isLoading = true;
    _refresh();
    auto chats = _container->read(chatServiceProvider);
    try {
        auto request = chats->getChatMedia(_chatId, _type, 1);
        ApiResponse<ChatMediaResult> r = co_await request;
        if (!self) co_return;
        // Only a successful answer replaces the items. An error code or an exception leaves the
        // previous list, page number and _hasMore as they were, and just ends the loading state.
        if (r.code == 0 && r.data) {
            self->_items = r.data->list;
            self->_page = 1;
            // The server's total decides whether more pages exist: 20 items of 45 leave _hasMore
            // true, 45 of 45 end the paging.
            self->_hasMore = self->_items.size() < r.data->total;
        }
    } catch (const std::exception &) {
        if (!self) co_return;
    }
    self->_isLoading = false;
    self->_refresh();
}

QCoro::Task<void> MediaListPage::loadMore() {
    // _isLoading is shared with loadData, so a scroll during either kind of load starts no second
    // request for the same page.
    if (!_container || _isLoading || !_hasMore) co_return;
    QPointer<MediaListPage> self(this);
    _isLoading = true;
    auto chats = _container->read(chatServiceProvider);
    // Kept outside the try block so that success, an error code and an exception all reach the
    // same closing steps; an empty value means there is nothing to append.
    std::optional<ChatMediaResult> next;
    try {
        auto request = chats->getChatMedia(_chatId, _type, _page + 1);
        ApiResponse<ChatMediaResult> r = co_await request;
        if (r.code == 0 && r.data) next = std::move(*r.data);
    } catch (const std::exception &) {
    }
    if (!self) co_return;
    // The next page goes under the rows the user is looking at.
    const ui::VirtualListView::Anchor anchor = self->_list->captureAnchor();
    if (next) {
        self->_items.append(next->list);
        // The page number advances only with its items. After a failure _hasMore is unchanged too,
        // so the next scroll near the end asks for the same page again.
        ++self->_page;
        self->_hasMore = self->_items.size() < next->total;
    }
    self->_isLoading = false;
    self->_refresh(anchor);
}

void MediaListPage::_onScroll() {
    QScrollBar *bar = _list->verticalScrollBar();
    // Loading starts 200 pixels before the end: with a maximum of 1000, a value of 800 is enough
    // and 799 is not.
    if (bar->value() >= bar->maximum() - kLoadMoreDistance && !_isLoading && _hasMore) (void)loadMore();
}

// ---------------------------------------------------------------------------
// Rows

int MediaListPage::rowCount() const {
    // Rounds up to whole rows of three: 7 items give (7 + 2) / 3 = 3 rows, the last holding one
    // picture.
    const int itemRows = _isGrid() ? int((_items.size() + 2) / 3) : int(_items.size());
    // One more row stands for the loading ring while pages remain. It has no item behind it, so
    // each method that takes a row must rule it out before indexing _items.
    return itemRows + (_hasMore && !_items.isEmpty() ? 1 : 0);
}

quint64 MediaListPage::rowKey(int row) const {
    const int itemRows = _isGrid() ? int((_items.size() + 2) / 3) : int(_items.size());
    // The loading row keeps one fixed key, whatever its position, as items are added above it.
    if (row >= itemRows) return quint64(-1);
    const int index = _isGrid() ? row * 3 : row;
    // A grid row is known by its first item alone, so row 2 keeps its key when item 6 is later
    // joined by 7 and 8. Mixing in the row number gives different keys to two rows that start with
    // the same id.
    return qHash(_items[index].id) ^ quint64(row);
}

int MediaListPage::measureRow(int row, int width) const {
    const int itemRows = _isGrid() ? int((_items.size() + 2) / 3) : int(_items.size());
    if (row >= itemRows) return kMediaLoadingRow;
    // Three square cells with two gaps of 2 pixels, plus 2 below the row: a width of 364 gives
    // (364 - 4) / 3 + 2 = 122.
    if (_isGrid()) return (width - 4) / 3 + 2;
    if (_type == QLatin1String("file")) return kMediaFileRow;
    if (_type == QLatin1String("voice")) return kMediaVoiceRow;
    const qsizetype urls = mediaItemUrls(_items[row]).size();
    // Two addresses give 2 * 62 + 12 = 136. The 12 covers the card's outer margins and part of its
    // inner padding.
    return urls ? int(urls) * kMediaLinkLine + 12 : 0; // an item without an address takes no space
}

void MediaListPage::_paintCard(QPainter &p, const QRectF &card) const {
    QPainterPath path;
    path.addRoundedRect(card, ProfileSection::kRadius, ProfileSection::kRadius);
    p.fillPath(path, profileSectionBackground());
}

void MediaListPage::_paintGridCell(QPainter &p, const ChatMediaItem &item, const QRectF &cell) const {
    // Type 3 is handled as a video: its still comes from the thumbnail address, while other items
    // are drawn from the media address itself.
    const bool video = item.type == 3;
    const std::optional<QString> url =
        video ? mediaRead([&] { return item.thumbnailUrl(); }) : mediaRead([&] { return item.mediaUrl(); });
    const QColor grey = theme::AppTheme::isDark() ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE5, 0xE5, 0xEA);
    // The grey square stays visible as the placeholder until the picture has been loaded.
    p.fillRect(cell, grey);
    if (!url) {
        LineIcons::paint(p, LineIcon::image, QRectF(cell.center() - QPointF(14, 14), QSizeF(28, 28)), kMediaGrey);
    } else {
        const QSize px(kGridDecode, kGridDecode);
        const QImage image = NetworkImages::cached(*url, px);
        if (!image.isNull()) {
            // Cover the square, cropping the longer side.
            const QSizeF scaled = QSizeF(image.size()).scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
            // Maps the cell back into image pixels. A 400x200 image in a 100x100 cell scales to
            // 200x100, so the source starts at x = (200 - 100) / 2 * 400 / 200 = 100 and is 200
            // wide: the middle half, at full height.
            const QRectF source((scaled.width() - cell.width()) / 2 * image.width() / scaled.width(),
                                (scaled.height() - cell.height()) / 2 * image.height() / scaled.height(),
                                cell.width() * image.width() / scaled.width(),
                                cell.height() * image.height() / scaled.height());
            p.drawImage(cell, image, source);
        } else if (NetworkImages::failed(*url, px)) {
            LineIcons::paint(p, LineIcon::brokenImage, QRectF(cell.center() - QPointF(14, 14), QSizeF(28, 28)), kMediaGrey);
        } else if (!_requested.contains(*url)) {
            // Painting happens again and again while a load is pending; remembering the address
            // keeps each repaint from starting another one. The set is mutable because paint
            // methods are const.
            _requested.insert(*url);
            std::weak_ptr<bool> alive = _alive;
            QPointer<QWidget> viewport = _list->viewport();
            // The lambda captures nothing and takes everything as parameters: those are copied
            // into the coroutine's frame, while captures would live in the temporary lambda, which
            // is gone before the load finishes.
            [](QString u, QSize size, std::weak_ptr<bool> alive, QPointer<QWidget> viewport) -> QCoro::Task<void> {
                co_await NetworkImages::load(u, size);
                if (auto a = alive.lock(); a && *a && viewport) viewport->update();
            }(*url, px, alive, viewport);
        }
    }
    if (!video) return;
    // The play badge with the length, at the bottom right.
    const std::optional<qint64> ms = mediaRead([&] { return item.duration(); });
    const QString length = ms ? formatVoiceDuration(*ms) : QString();
    p.setFont(theme::appFont(11, QFont::Medium));
    // The icon alone needs 22 pixels; a length text 30 wide makes it 22 + 30 + 4 = 56. An
    // unreadable duration leaves just the icon.
    const double w = 22 + (length.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(length) + 4);
    const QRectF badge(cell.right() - w - 4, cell.bottom() - 22, w, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(badge, 4, 4);
    LineIcons::paint(p, LineIcon::play, QRectF(badge.left() + 3, badge.top() + 2, 14, 14), Qt::white);
    if (!length.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(badge.adjusted(19, 0, -3, 0), Qt::AlignCenter, length);
    }
}

void MediaListPage::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int itemRows = _isGrid() ? int((_items.size() + 2) / 3) : int(_items.size());
    if (row >= itemRows) {
        ProgressRing::paint(p, QRectF(rect.center().x() - 10, rect.center().y() - 10, 20, 20),
                            QColor::fromRgba(theme::kAccent), 2);
        return;
    }
    const QColor text = theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black);
    const Timestamp now = scheduler().now();
    if (_isGrid()) {
        // At a width of 364 the side is 120 and the cells start at 0, 122 and 244. _onClick
        // repeats this formula to find the column.
        const double side = (rect.width() - 4) / 3.0;
        for (int c = 0; c < 3; ++c) {
            const int index = row * 3 + c;
            // The last row may hold fewer than three items.
            if (index >= _items.size()) break;
            _paintGridCell(p, _items[index], QRectF(rect.left() + c * (side + 2), rect.top(), side, side));
        }
        return;
    }
    const ChatMediaItem &item = _items[row];
    const QRectF card = QRectF(rect).adjusted(16, 4, -16, -4);
    // A link item without addresses has a row of height 0, which the margins turn negative;
    // nothing may be drawn for it.
    if (card.height() <= 0) return;
    _paintCard(p, card);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QString subtitleTail = mediaSender(item) + QStringLiteral(" · ") + mediaListDate(item.createdAt, now);
    if (_type == QLatin1String("file")) {
        const QString name = mediaRead([&] { return item.fileName(); }).value_or(QString());
        const MediaFileBadge badge = mediaFileBadge(mediaFileKind(name));
        const QRectF icon(card.left() + 12, card.top() + (card.height() - 44) / 2, 44, 44);
        QColor fill = badge.color;
        fill.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(icon, 10, 10);
        if (badge.label.isEmpty()) profileFileIcon()(p, icon.adjusted(10, 10, -10, -10), badge.color);
        else {
            p.setPen(badge.color);
            p.setFont(theme::appFont(12, QFont::Bold));
            p.drawText(icon, Qt::AlignCenter, badge.label);
        }
        const int left = int(icon.right()) + 12;
        // In a row 360 wide the card spans 16 to 344 and the icon ends at 72, so the text starts
        // at 84 and gets 344 - 12 - 84 = 248 pixels before it is elided.
        const int width = int(card.right()) - 12 - left;
        p.setPen(text);
        p.setFont(theme::appFont(15, QFont::Medium));
        p.drawText(QRect(left, int(card.top()) + 12, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(name.isEmpty() ? i18n::currentTexts().get(u"unknown_file") : name, Qt::ElideRight, width));
        p.setPen(kMediaGrey);
        p.setFont(theme::appFont(12));
        const qint64 size = mediaRead([&] { return item.fileSize(); }).value_or(0);
        p.drawText(QRect(left, int(card.top()) + 38, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(formatFileSize(size) + QStringLiteral(" · ") + subtitleTail,
                                              Qt::ElideRight, width));
        return;
    }
    if (_type == QLatin1String("voice")) {
        // Both must hold: the id picks the note, the flag says that it is sounding. The badge
        // turns solid and the button becomes a stop square.
        const bool playing = _isPlaying && _playingId == item.id;
        const QRectF badge(card.left() + 12, card.top() + (card.height() - 40) / 2, 40, 40);
        QColor fill = accent;
        if (!playing) fill.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(badge);
        profileMicIcon()(p, badge.adjusted(9, 9, -9, -9), playing ? QColor(Qt::white) : accent);
        const int left = int(badge.right()) + 12;
        // The 56 keeps the text clear of the button, which starts 44 pixels from the card's right
        // edge, leaving a gap of 12.
        const int width = int(card.right()) - 56 - left;
        const std::optional<qint64> ms = mediaRead([&] { return item.duration(); });
        p.setPen(text);
        p.setFont(theme::appFont(15, QFont::Medium));
        p.drawText(QRect(left, int(card.top()) + 12, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   i18n::currentTexts().get(u"voice_message_length").arg(formatVoiceDuration(ms.value_or(0))));
        p.setPen(kMediaGrey);
        p.setFont(theme::appFont(12));
        p.drawText(QRect(left, int(card.top()) + 38, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(subtitleTail, Qt::ElideRight, width));
        // The button is only painted. _onClick ignores the position for voice rows, so a tap
        // anywhere on the row plays or stops the note.
        const QRectF button(card.right() - 44, card.top() + (card.height() - 32) / 2, 32, 32);
        if (playing) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawRoundedRect(button.adjusted(10, 10, -10, -10), 2, 2);
        } else {
            LineIcons::paint(p, LineIcon::play, button.adjusted(4, 4, -4, -4), accent);
        }
        return;
    }
    // Links: one line per address of the item's text.
    const QStringList urls = mediaItemUrls(item);
    for (int i = 0; i < urls.size(); ++i) {
        // The first line starts 10 pixels below the row's top, 4 of card margin and 6 of padding;
        // _onClick subtracts the same 10.
        const QRectF line(card.left(), card.top() + 6 + i * kMediaLinkLine, card.width(), kMediaLinkLine);
        profileLinkIcon()(p, QRectF(line.left() + 14, line.top() + 18, 22, 22), accent);
        const int left = int(line.left()) + 48;
        const int width = int(line.right()) - 12 - left;
        p.setPen(accent);
        p.setFont(theme::appFont(14));
        // The address may wrap onto a second line, so it is elided to two line widths less 20
        // pixels of slack: a width of 268 allows 516.
        const QString shown = p.fontMetrics().elidedText(urls[i], Qt::ElideRight, width * 2 - 20);
        p.drawText(QRect(left, int(line.top()) + 4, width, 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, shown);
        p.setPen(kMediaGrey);
        p.setFont(theme::appFont(12));
        p.drawText(QRect(left, int(line.top()) + 40, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(subtitleTail, Qt::ElideRight, width));
    }
}

void MediaListPage::_onClick(int row, QPoint pos) {
    const int itemRows = _isGrid() ? int((_items.size() + 2) / 3) : int(_items.size());
    // Drops taps on the loading row, which has no item.
    if (row < 0 || row >= itemRows) return;
    if (_isGrid()) {
        const double side = (_list->viewport()->width() - 4) / 3.0;
        // A tap in the gap counts for the cell to its left: with a side of 120, x = 121 gives 121
        // / 122 = 0. The clamp keeps rounding at the right edge from reaching a fourth column.
        const int index = row * 3 + std::clamp(int(pos.x() / (side + 2)), 0, 2);
        // The empty places of a short last row have no item to open.
        if (index < _items.size()) openMediaPreview(_items[index]);
        return;
    }
    const ChatMediaItem item = _items[row];
    if (_type == QLatin1String("file")) downloadFile(item);
    else if (_type == QLatin1String("voice")) playVoice(item);
    else {
        const QStringList urls = mediaItemUrls(item);
        // At y = 75 this is 65 / 62 = 1, the second address. Division truncates toward zero, so a
        // tap in the top 10 pixels counts as the first one.
        const int line = (pos.y() - 10) / kMediaLinkLine;
        if (line >= 0 && line < urls.size()) openUrl(urls[line]);
    }
}

// ---------------------------------------------------------------------------
// Taps

void MediaListPage::openMediaPreview(const ChatMediaItem &item) {
    // For a video too this is the media address, not the thumbnail that the grid shows. An item
    // without one ignores the tap.
    const std::optional<QString> url = mediaRead([&] { return item.mediaUrl(); });
    if (!url) return;
    if (item.type == 3) {
        VideoPlayerPage::openProfileVideo(this, *url);
    } else {
        ImagePreviewPage::openProfileImage(this, *url);
    }
}

void MediaListPage::openUrl(const QString &url) {
    QGuiApplication::clipboard()->setText(url);
    ui::MessageBarOptions options;
    options.durationMs = 1000;
    ui::MessageBar::show(this, i18n::currentTexts().get(u"link_copied"), options);
}

void MediaListPage::downloadFile(const ChatMediaItem &item) {
    const std::optional<QString> url = mediaRead([&] { return item.fileUrl(); });
    // Without a readable address the clipboard is left alone and no message appears.
    if (!url) return;
    QGuiApplication::clipboard()->setText(*url);
    ui::MessageBarOptions options;
    options.durationMs = 1000;
    ui::MessageBar::show(this, i18n::currentTexts().get(u"file_link_copied"), options);
}

void MediaListPage::playVoice(const ChatMediaItem &item) {
    const std::optional<QString> url = mediaRead([&] { return item.voiceUrl(); });
    if (!url) return;
    // One player serves all notes and is created at the first tap. If that fails, _player stays
    // null, so a later tap tries again.
    if (!_player) {
        auto *playback = platform::registry().get<platform::MediaPlayback>();
        if (playback) _player = playback->createPlayer(false);
        if (!_player) {
            ui::MessageBarOptions options;
            options.durationMs = 1000;
            ui::MessageBar::show(this, i18n::currentTexts().get(u"playback_failed"), options);
            return;
        }
        QPointer<MediaListPage> self(this);
        platform::MediaPlayerEvents events;
        // A note that runs to its end clears the same two fields as a tap on stop, so its row
        // returns to the play button.
        events.ended = [self] {
            if (!self) return;
            self->_playingId.reset();
            self->_isPlaying = false;
            self->_list->viewport()->update();
        };
        _player->setEvents(std::move(events));
    }
    // Tapping the note that is playing stops it; tapping another one switches to it. There is no
    // pause, so a stopped note gets its source set anew.
    if (_playingId == item.id && _isPlaying) {
        _player->stop();
        _playingId.reset();
        _isPlaying = false;
    } else {
        _player->stop();
        _player->setSource(*url);
        _player->play();
        // Set after the calls to the player: an ended event raised during stop() would clear these
        // fields, and the new note must still end up marked as playing.
        _playingId = item.id;
        _isPlaying = true;
    }
    _list->viewport()->update();
}

} // namespace lirune
