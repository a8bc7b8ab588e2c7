/*
 * Lays out, paints and hit-tests a list of comments as text tiles in one widget, without child
 * widgets. setComments stores the list, marks the tile cache stale and starts the avatar loads;
 * tiles() then rebuilds the cache when it is next asked for. Painting and clicks both take their
 * areas from the same rect methods, so what is drawn and what reacts stay aligned. Tile i belongs
 * to comment i throughout. An avatar load that ends later only asks for a repaint, and paintEvent
 * then picks the picture up from the image cache.
 */
#include "features/moments/widgets/comment_list_view.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_text_lines.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {

namespace {

// 36 + 12 = 48 px: the names, texts and action rows share this left edge beside the avatar.
constexpr int kCommentTextLeft = CommentListView::kAvatarSize + 12;
constexpr int kCommentGap = 14;
constexpr int kCommentNameHeight = 20;
constexpr int kCommentActionsHeight = 22;

// The three fonts are built on first use and then kept, so measuring in layoutAt and drawing in
// paintEvent work with the same font.
const QFont &commentNameFont() {
    static const QFont f = theme::appFont(14, QFont::DemiBold);
    return f;
}
const QFont &commentTextFont() {
    static const QFont f = theme::appFont(14);
    return f;
}
const QFont &commentSmallFont() {
    static const QFont f = theme::appFont(12);
    return f;
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first co_await.
QCoro::Task<void> commentAvatarLoad(QString url, std::weak_ptr<bool> alive, std::function<void()> done) {
    const std::optional<QString> file = co_await AvatarImages::resolveFile(url);
    // The decoded picture is not passed on: paintEvent looks it up with AvatarImages::cached, so
    // both must use the same decode size.
    if (file) co_await AvatarImages::decode(*file, AvatarPainter::decodeSize(CommentListView::kAvatarSize));
    // The view holds the shared pointer, so a failed lock means it is gone and done, which
    // captures the view, must not run.
    if (alive.lock()) done();
}

} // namespace

CommentListView::CommentListView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("commentListView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

CommentListView::~CommentListView() { *_alive = false; }

void CommentListView::setComments(const QList<Comment> &comments) {
    _comments = comments;
    // The width alone does not show that the texts changed; without this reset tiles() would keep
    // the old list's tiles at an unchanged width.
    _tilesWidth = -1;
    loadAvatars();
    updateGeometry();
    update();
}

// Stacks the tiles from top to bottom for any width without touching the cache. A narrow width
// leaves a text width of 0, not a negative one.
QList<CommentListView::Tile> CommentListView::layoutAt(int width) const {
    QList<Tile> out;
    const int textWidth = std::max(0, width - kCommentTextLeft);
    const int lineHeight = QFontMetrics(commentTextFont()).height();
    int y = 0;
    for (const Comment &c : _comments) {
        Tile t;
        t.top = y;
        t.lines = momentTextLines(c.content, commentTextFont(), textWidth, 0);
        // Name row, gap, text, gap, action row. Two lines of 20 px give 20 + 4 + 40 + 4 + 22 = 90,
        // and the next tile starts 14 px below that. paintEvent repeats these offsets, so change
        // both together.
        const int body = kCommentNameHeight + 4 + int(t.lines.size()) * lineHeight + 4 + kCommentActionsHeight;
        t.height = std::max(kAvatarSize, body);
        out.append(t);
        y += t.height + kCommentGap;
    }
    return out;
}

// Keeps the layout of the current width, since the rect methods ask for it many times per paint or
// click. The reference is good only until the next rebuild.
const QList<CommentListView::Tile> &CommentListView::tiles() const {
    if (_tilesWidth != width()) {
        _tiles = layoutAt(width());
        _tilesWidth = width();
    }
    return _tiles;
}

// Lays out afresh because a layout may ask about widths the widget does not have; going through
// tiles() would answer for the current one. The gap after the last tile is not counted.
int CommentListView::heightForWidth(int width) const {
    const QList<Tile> t = layoutAt(width);
    return t.isEmpty() ? 0 : t.last().top + t.last().height;
}

QSize CommentListView::sizeHint() const { return QSize(360, heightForWidth(360)); }

QRect CommentListView::tileRect(int index) const {
    const Tile &t = tiles().at(index);
    return QRect(0, t.top, width(), t.height);
}

QRect CommentListView::avatarRect(int index) const {
    return QRect(0, tiles().at(index).top, kAvatarSize, kAvatarSize);
}

// As wide as the name itself, so a click beside a short name does not open the profile; a long
// name stops at the view's right edge.
QRect CommentListView::nameRect(int index) const {
    const QString name = _comments.at(index).userName;
    const int w = QFontMetrics(commentNameFont()).horizontalAdvance(name);
    return QRect(kCommentTextLeft, tiles().at(index).top, std::min(w, width() - kCommentTextLeft), kCommentNameHeight);
}

QRect CommentListView::replyRect(int index) const {
    const Tile &t = tiles().at(index);
    return QRect(kCommentTextLeft, t.top + t.height - kCommentActionsHeight, width() - kCommentTextLeft,
                 kCommentActionsHeight);
}

void CommentListView::loadAvatars() {
    for (const Comment &c : std::as_const(_comments)) {
        // A URL stays in the set after its load ends, so several comments by one user start a
        // single load, and later setComments calls do not ask for it again.
        if (!c.userAvatar || c.userAvatar->isEmpty() || _avatarLoads.contains(*c.userAvatar)) continue;
        const QString url = *c.userAvatar;
        _avatarLoads.insert(url);
        commentAvatarLoad(url, _alive, [this] { update(); });
    }
}

void CommentListView::paintEvent(QPaintEvent *event) {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<Tile> &all = tiles();
    const QFontMetrics textMetrics(commentTextFont());
    const QFontMetrics small(commentSmallFont());
    for (int i = 0; i < all.size(); ++i) {
        const Tile &t = all[i];
        // Tiles outside the area to repaint are skipped, which keeps a small update cheap in a
        // long list.
        if (t.top > event->rect().bottom() || t.top + t.height < event->rect().top()) continue;
        const Comment &c = _comments[i];
        AvatarSpec spec;
        spec.name = c.userName;
        spec.imageUrl = c.userAvatar.value_or(QString());
        spec.colorId = c.userId;
        spec.size = kAvatarSize;
        QImage picture;
        // Only a file that is already known is looked up here, so painting does not wait for a
        // load; until then the painter gets a null picture along with the name and colour id.
        if (!spec.imageUrl.isEmpty())
            if (const auto file = AvatarFileMemo::instance().existingFile(spec.imageUrl))
                picture = AvatarImages::cached(*file, AvatarPainter::decodeSize(kAvatarSize));
        AvatarPainter::paint(p, QRectF(avatarRect(i)), spec, picture);

        const QRect name = nameRect(i);
        p.setFont(commentNameFont());
        p.setPen(pal.text);
        p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(commentNameFont()).elidedText(c.userName, Qt::ElideRight, name.width()));
        p.setFont(commentSmallFont());
        p.setPen(pal.secondary);
        p.drawText(QRect(name.right() + 8, name.top(), width(), name.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   c.timeAgo());

        p.setFont(commentTextFont());
        p.setPen(pal.text);
        int y = t.top + kCommentNameHeight + 4;
        for (const QString &line : t.lines) {
            // drawText with a point places the baseline there, so the ascent is added to get from
            // the line's top to it.
            p.drawText(QPoint(kCommentTextLeft, y + textMetrics.ascent()), line);
            y += textMetrics.height();
        }

        const QRect actions = replyRect(i);
        p.setFont(commentSmallFont());
        p.setPen(pal.secondary);
        int x = actions.left();
        LineIcons::paint(p, LineIcon::heart, QRectF(x, actions.center().y() - 7, 14, 14), pal.secondary);
        // 14 px of heart and a 4 px gap. Without likes the reply label starts at 48 + 18 + 16 =
        // 82; a count pushes it right by its own width.
        x += 18;
        if (c.likeCount > 0) {
            const QString n = QString::number(c.likeCount);
            p.drawText(QRect(x, actions.top(), small.horizontalAdvance(n), actions.height()), Qt::AlignVCenter, n);
            x += small.horizontalAdvance(n);
        }
        x += 16;
        p.drawText(QRect(x, actions.top(), 60, actions.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   i18n::currentTexts().get(u"reply"));
    }
}

void CommentListView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    // Only avatars and names react; a click on the text, the heart or the reply label matches
    // nothing and falls through.
    for (int i = 0; i < _comments.size(); ++i) {
        if (avatarRect(i).contains(pos) || nameRect(i).contains(pos)) {
            if (onUserTap) onUserTap(_comments[i].userId);
            return;
        }
    }
}

} // namespace lirune
