#include "features/moments/widgets/notification_list_rows.h"

#include "core/i18n/current_texts.h"
#include "core/async/scheduler.h"
#include "core/json/json.h"
#include "core/ui/animation.h"
#include "core/theme/app_fonts.h"
#include "features/moments/utils/notification_items.h"
#include "features/moments/widgets/moment_card_face.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_text_lines.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"

#include <QFontMetrics>
#include <QPainter>
#include <QHash>
#include <QPainterPath>

namespace lirune {

namespace {

const QFont &notifChipFont() {
    static const QFont f = theme::appFont(11, QFont::DemiBold);
    return f;
}

const QColor kNotifPrivate(0xFF, 0x98, 0x00);
const QColor kNotifCommentGreen(0x34, 0xC7, 0x59);
const QColor kNotifReplyPurple(0xAF, 0x52, 0xDE);

QString notifChipText(const QString &type) {
    if (type == QLatin1String("received_comment")) return i18n::currentTexts().get(u"moment_commented_on_yours");
    if (type == QLatin1String("received_reply")) return i18n::currentTexts().get(u"moment_replied_to_you");
    return {};
}

QColor notifChipColor(const QString &type) {
    if (type == QLatin1String("received_comment")) return kNotifCommentGreen;
    if (type == QLatin1String("received_reply")) return kNotifReplyPurple;
    return MomentPalette::of(false).accent;
}

QColor notifAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

} // namespace

// When each picture arrived (keyed like NetworkImages), and a ticker that
// repaints the list while the latest ones fade in.
struct NotificationListRows::PictureFades {
    QHash<QString, qint64> arrivedAt;
    ui::Animator ticker;
};

NotificationListRows::NotificationListRows(ui::VirtualListView *view, Mode mode, bool isMyMoments, bool dark)
    : _view(view), _mode(mode), _isMyMoments(isMyMoments), _dark(dark), _fades(std::make_shared<PictureFades>()) {
    _fades->ticker.setDuration(kPictureFadeMs);
    _fades->ticker.onTick([view = _view] {
        if (view) view->viewport()->update();
    });
}

NotificationListRows::~NotificationListRows() = default;

void NotificationListRows::setItems(QList<Json> items) {
    _items = std::move(items);
    ++_generation; // every load measures its rows afresh
    if (_view) _view->reset();
}

quint64 NotificationListRows::rowKey(int row) const { return (_generation << 32) ^ quint64(row); }

NotificationTileGeometry::Kind NotificationListRows::kindOf(const Json &item, Mode mode) {
    if (mode == Mode::moments) return NotificationTileGeometry::Kind::moment;
    return NotificationItems::text(item, "type") == QLatin1String("like") ? NotificationTileGeometry::Kind::like
                                                                           : NotificationTileGeometry::Kind::comment;
}

NotificationTileGeometry NotificationListRows::geometryOf(int row) const {
    return geometryOf(row, _view ? _view->viewport()->width() : 400);
}

NotificationTileGeometry NotificationListRows::geometryOf(int row, int rowWidth) const {
    using Kind = NotificationTileGeometry::Kind;
    const Json &item = _items.at(row);
    NotificationTileGeometry g;
    g.kind = kindOf(item, _mode);
    g.width = std::max(120, rowWidth - 2 * kSide);
    const int inner = g.width - 2 * kPadding;
    const QFontMetrics nameFm(MomentCardFace::nameFont());
    const QFontMetrics smallFm(MomentCardFace::smallFont());
    const QFontMetrics textFm(MomentCardFace::textFont());
    const int x = kPadding;
    int y = kPadding;

    if (g.kind == Kind::like) {
        g.avatar = QRect(x, y, kAvatar + 4, kAvatar + 4);
        const int left = g.avatar.right() + 1 + 12;
        const QString timeText = NotificationItems::formatTime(NotificationItems::text(item, "created_at"), scheduler().now());
        const int timeW = smallFm.horizontalAdvance(timeText);
        g.time = QRect(g.width - kPadding - timeW, y, timeW, smallFm.height());
        const int textRight = g.time.left() - 8;
        const QString suffix = i18n::currentTexts().get(u"moment_liked_yours");
        const int suffixW = QFontMetrics(MomentCardFace::textFont()).horizontalAdvance(suffix);
        g.nameText = nameFm.elidedText(NotificationItems::text(item, "user_name"), Qt::ElideRight,
                                       std::max(0, textRight - left - suffixW));
        g.name = QRect(left, y, nameFm.horizontalAdvance(g.nameText), nameFm.height());
        g.suffix = QRect(g.name.right() + 1, y, suffixW, nameFm.height());
        const QString brief = NotificationItems::text(item, "moment_brief");
        int bottom = g.name.bottom() + 1;
        if (!brief.isEmpty()) {
            g.quoteLines = momentTextLines(brief, MomentCardFace::smallFont(), std::max(0, textRight - left), 1);
            g.quote = QRect(left, bottom + 4, textRight - left, smallFm.height());
            bottom = g.quote.bottom() + 1;
        }
        g.height = std::max(g.avatar.bottom() + 1, bottom) + kPadding;
        return g;
    }

    g.avatar = QRect(x, y, kAvatar, kAvatar);
    const int left = g.avatar.right() + 1 + 10;
    if (g.kind == Kind::moment && _isMyMoments) g.more = QRect(g.width - kPadding - 32 + 6, y + 4, 32, 32);
    const int right = g.more.isNull() ? g.width - kPadding : g.more.left() - 4;
    const QString rawName =
        g.kind == Kind::moment ? NotificationItems::authorName(item) : NotificationItems::text(item, "user_name");
    if (g.kind == Kind::comment) {
        const QString chip = notifChipText(NotificationItems::text(item, "type"));
        const int chipW = QFontMetrics(notifChipFont()).horizontalAdvance(chip) + 16;
        g.nameText = nameFm.elidedText(rawName, Qt::ElideRight, std::max(0, right - left - chipW - 8));
        g.name = QRect(left, y + 1, nameFm.horizontalAdvance(g.nameText), nameFm.height());
        g.chip = QRect(g.name.right() + 1 + 8, g.name.center().y() - 10, chipW, 20);
    } else {
        g.nameText = nameFm.elidedText(rawName, Qt::ElideRight, std::max(0, right - left));
        g.name = QRect(left, y + 1, nameFm.horizontalAdvance(g.nameText), nameFm.height());
    }
    const QString timeText = NotificationItems::formatTime(NotificationItems::text(item, "created_at"), scheduler().now());
    g.time = QRect(left, g.name.bottom() + 1 + 3, smallFm.horizontalAdvance(timeText), smallFm.height());
    if (g.kind == Kind::moment && NotificationItems::isPrivate(item))
        g.privateBadge = QRect(g.time.right() + 1 + 8, g.time.center().y() - 9,
                               18 + QFontMetrics(notifChipFont()).horizontalAdvance(i18n::currentTexts().get(u"visibility_private")) + 8, 18);
    y = std::max(g.avatar.bottom() + 1, g.time.bottom() + 1) + 10;

    const QString content = NotificationItems::text(item, "content");
    if (!content.isEmpty()) {
        g.textLines = momentTextLines(content, MomentCardFace::textFont(), inner, g.kind == Kind::moment ? 3 : 0);
        g.text = QRect(x, y, inner, int(g.textLines.size()) * textFm.height());
        y = g.text.bottom() + 1 + 10;
    }

    if (g.kind == Kind::comment) {
        const QString brief = NotificationItems::text(item, "moment_brief");
        if (!brief.isEmpty()) {
            g.quoteLines = momentTextLines(brief, MomentCardFace::smallFont(), inner - 20, 2);
            g.quote = QRect(x, y, inner, int(g.quoteLines.size()) * smallFm.height() + 16);
            y = g.quote.bottom() + 1 + 10;
        }
        g.height = y - 10 + kPadding;
        return g;
    }

    const bool video = NotificationItems::isVideo(item);
    const QStringList urls = NotificationItems::mediaUrls(item);
    if (video && (!NotificationItems::videoCover(item).isEmpty() || !urls.isEmpty())) {
        g.video = QRect(QPoint(x, y), kVideoBox);
        y = g.video.bottom() + 1 + 10;
    } else if (!video && !urls.isEmpty()) {
        for (int i = 0; i < std::min<int>(kMaxThumbs, int(urls.size())); ++i)
            g.pictures << QRect(x + i * (kThumb + 6), y, kThumb, kThumb);
        y += kThumb + 10;
    }
    const QString likes = QString::number(NotificationItems::integer(item, "like_count", 0));
    const QString comments = QString::number(NotificationItems::integer(item, "comment_count", 0));
    g.likes = QRect(x, y, 18 + 4 + smallFm.horizontalAdvance(likes), 18);
    g.comments = QRect(g.likes.right() + 1 + 20, y, 18 + 4 + smallFm.horizontalAdvance(comments), 18);
    g.height = g.likes.bottom() + 1 + kPadding;
    return g;
}

int NotificationListRows::measureRow(int row, int width) const { return geometryOf(row, width).height + kGap; }

bool NotificationListRows::hitsMore(int row, QPoint local) const {
    if (row < 0 || row >= rowCount()) return false;
    const NotificationTileGeometry g = geometryOf(row);
    return !g.more.isNull() && g.more.adjusted(-4, -4, 4, 4).contains(local - QPoint(kSide, kGap / 2));
}

QImage NotificationListRows::_picture(const QString &url, QSize px, bool *failed) const {
    *failed = false;
    if (url.isEmpty()) return {};
    QImage img = NetworkImages::cached(url, px);
    if (!img.isNull()) return img;
    if (NetworkImages::failed(url, px)) {
        *failed = true;
        return {};
    }
    const QString key = NetworkImages::keyOf(url, px);
    if (!_asked.contains(key)) {
        _asked.insert(key);
        [](QString u, QSize size, QPointer<ui::VirtualListView> view,
           std::weak_ptr<PictureFades> fading) -> QCoro::Task<void> {
            auto loading = NetworkImages::load(u, size);
            const QImage arrived = co_await loading;
            if (const auto fades = fading.lock(); fades && !arrived.isNull()) {
                fades->arrivedAt.insert(NetworkImages::keyOf(u, size), scheduler().nowMs());
                fades->ticker.forward(0);
            }
            if (view) view->viewport()->update();
        }(url, px, _view, _fades);
    }
    return {};
}

double NotificationListRows::_pictureOpacity(const QString &url, QSize px) const {
    const auto at = _fades->arrivedAt.constFind(NetworkImages::keyOf(url, px));
    if (at == _fades->arrivedAt.cend()) return 1;
    return std::clamp(double(scheduler().nowMs() - *at) / kPictureFadeMs, 0.0, 1.0);
}

void NotificationListRows::_paintFadingCover(QPainter &p, const QRectF &box, const QString &url, const QImage &image,
                                             QSize px) const {
    const double opacity = p.opacity();
    p.setOpacity(opacity * _pictureOpacity(url, px));
    MomentCardFace::paintCover(p, box, image);
    p.setOpacity(opacity);
}

AvatarSpec NotificationListRows::_avatarOf(const Json &item, const QRect &box) const {
    AvatarSpec avatar;
    avatar.name = _mode == Mode::moments ? NotificationItems::authorName(item) : NotificationItems::text(item, "user_name");
    avatar.imageUrl = NotificationItems::avatarUrl(item);
    avatar.colorId = NotificationItems::text(item, "user_id");
    avatar.size = box.width();
    return avatar;
}

QImage NotificationListRows::_avatarImage(const AvatarSpec &avatar, const QRect &box) const {
    bool failed = false;
    const int px = AvatarPainter::decodeSize(box.width());
    return _picture(avatar.imageUrl, QSize(px, px), &failed);
}

void NotificationListRows::_paintHeader(QPainter &p, const Json &item, const NotificationTileGeometry &g) const {
    const AvatarSpec avatar = _avatarOf(item, g.avatar);
    MomentCardFace::paintHeader(
        p,
        {g.avatar, g.name, g.nameText, g.time,
         NotificationItems::formatTime(NotificationItems::text(item, "created_at"), scheduler().now())},
        avatar, _avatarImage(avatar, g.avatar), MomentPalette::of(_dark));
}

void NotificationListRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const Json &item = _items.at(row);
    const NotificationTileGeometry g = geometryOf(row, rect.width());
    const MomentPalette pal = MomentPalette::of(_dark);
    p.save();
    p.translate(rect.topLeft() + QPoint(kSide, kGap / 2));
    p.setRenderHint(QPainter::Antialiasing);
    MomentCardFace::paintFace(p, QSize(g.width, g.height), pal);
    switch (g.kind) {
    case NotificationTileGeometry::Kind::moment: _paintMoment(p, item, g); break;
    case NotificationTileGeometry::Kind::like: _paintLike(p, item, g); break;
    case NotificationTileGeometry::Kind::comment: _paintComment(p, item, g); break;
    }
    p.restore();
}

void NotificationListRows::_paintMoment(QPainter &p, const Json &item, const NotificationTileGeometry &g) const {
    const MomentPalette pal = MomentPalette::of(_dark);
    _paintHeader(p, item, g);
    if (!g.privateBadge.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(notifAlpha(kNotifPrivate, 36));
        p.drawRoundedRect(QRectF(g.privateBadge), 4, 4);
        LineIcons::paint(p, LineIcon::lock, QRectF(g.privateBadge.left() + 4, g.privateBadge.top() + 3, 12, 12),
                         kNotifPrivate);
        p.setFont(notifChipFont());
        p.setPen(kNotifPrivate);
        p.drawText(g.privateBadge.adjusted(18, 0, -4, 0), Qt::AlignCenter, i18n::currentTexts().get(u"visibility_private"));
    }
    if (!g.more.isNull()) LineIcons::paint(p, LineIcon::moreHoriz, QRectF(g.more).adjusted(5, 5, -5, -5), pal.secondary);
    if (!g.textLines.isEmpty()) {
        p.setPen(pal.text);
        MomentCardFace::paintLines(p, g.text, g.textLines, MomentCardFace::textFont());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!g.video.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(g.video), 8, 8);
        p.save();
        p.setClipPath(clip);
        p.fillRect(g.video, QColor(0x2C, 0x2C, 0x2E));
        bool failed = false;
        const QString coverUrl = NotificationItems::videoCover(item);
        const QImage cover = _picture(coverUrl, QSize(240, 160), &failed);
        if (!cover.isNull()) _paintFadingCover(p, QRectF(g.video), coverUrl, cover, QSize(240, 160));
        p.restore();
        const QRectF mark(g.video.center().x() - 16, g.video.center().y() - 16, 32, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(mark);
        LineIcons::paint(p, LineIcon::play, mark.adjusted(7, 7, -7, -7), Qt::white);
        const QFont chipFont = notifChipFont();
        const QString videoWord = i18n::currentTexts().get(u"video");
        const int chipW = 14 + 2 + QFontMetrics(chipFont).horizontalAdvance(videoWord) + 8;
        const QRectF chip(g.video.right() + 1 - 4 - chipW, g.video.bottom() + 1 - 4 - 18, chipW, 18);
        p.setBrush(pal.accent);
        p.drawRoundedRect(chip, 4, 4);
        LineIcons::paint(p, LineIcon::videocam, QRectF(chip.left() + 4, chip.top() + 2, 14, 14), Qt::white);
        p.setFont(chipFont);
        p.setPen(Qt::white);
        p.drawText(chip.adjusted(18, 0, -4, 0), Qt::AlignCenter, videoWord);
    }
    const QStringList urls = NotificationItems::mediaUrls(item);
    for (int i = 0; i < g.pictures.size(); ++i) {
        const QRectF box(g.pictures.at(i));
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, pal.placeholder);
        bool failed = false;
        const QImage img = _picture(urls.value(i), QSize(120, 120), &failed);
        if (!img.isNull()) _paintFadingCover(p, box, urls.value(i), img, QSize(120, 120));
        else if (failed) LineIcons::paint(p, LineIcon::image, box.adjusted(18, 18, -18, -18), pal.faint);
        p.restore();
    }
    p.setFont(MomentCardFace::smallFont());
    LineIcons::paint(p, LineIcon::heartFilled, QRectF(g.likes.left(), g.likes.top() + 1, 16, 16), pal.like);
    p.setPen(pal.secondary);
    p.drawText(g.likes.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(NotificationItems::integer(item, "like_count", 0)));
    LineIcons::paint(p, LineIcon::chatBubble, QRectF(g.comments.left(), g.comments.top() + 1, 16, 16), pal.secondary);
    p.drawText(g.comments.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(NotificationItems::integer(item, "comment_count", 0)));
}

void NotificationListRows::_paintLike(QPainter &p, const Json &item, const NotificationTileGeometry &g) const {
    const MomentPalette pal = MomentPalette::of(_dark);
    const QRect avatar(g.avatar.topLeft(), QSize(kAvatar, kAvatar));
    const AvatarSpec spec = _avatarOf(item, avatar);
    AvatarPainter::paint(p, QRectF(avatar), spec, _avatarImage(spec, avatar));
    const QRectF badge(avatar.right() + 1 - 14, avatar.bottom() + 1 - 14, 18, 18);
    p.setPen(QPen(pal.card, 2));
    p.setBrush(pal.like);
    p.drawEllipse(badge);
    LineIcons::paint(p, LineIcon::heartFilled, badge.adjusted(4, 4, -4, -4), Qt::white);
    p.setFont(MomentCardFace::nameFont());
    p.setPen(pal.text);
    p.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter, g.nameText);
    p.setFont(MomentCardFace::textFont());
    p.setPen(pal.secondary);
    p.drawText(g.suffix, Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"moment_liked_yours"));
    if (!g.quoteLines.isEmpty()) {
        p.setFont(MomentCardFace::smallFont());
        p.drawText(g.quote, Qt::AlignLeft | Qt::AlignVCenter, g.quoteLines.first());
    }
    p.setFont(MomentCardFace::smallFont());
    p.setPen(pal.faint);
    p.drawText(g.time, Qt::AlignRight | Qt::AlignVCenter,
               NotificationItems::formatTime(NotificationItems::text(item, "created_at"), scheduler().now()));
}

void NotificationListRows::_paintComment(QPainter &p, const Json &item, const NotificationTileGeometry &g) const {
    const MomentPalette pal = MomentPalette::of(_dark);
    _paintHeader(p, item, g);
    const QString type = NotificationItems::text(item, "type");
    const QColor chipColor = notifChipColor(type);
    p.setPen(Qt::NoPen);
    p.setBrush(notifAlpha(chipColor, 36));
    p.drawRoundedRect(QRectF(g.chip), 10, 10);
    p.setFont(notifChipFont());
    p.setPen(chipColor);
    p.drawText(g.chip, Qt::AlignCenter, notifChipText(type));
    if (!g.textLines.isEmpty()) {
        p.setPen(pal.text);
        MomentCardFace::paintLines(p, g.text, g.textLines, MomentCardFace::textFont());
    }
    if (!g.quote.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.placeholder);
        p.drawRoundedRect(QRectF(g.quote), 8, 8);
        p.setBrush(notifAlpha(pal.accent, 160));
        p.drawRoundedRect(QRectF(g.quote.left(), g.quote.top() + 6, 3, g.quote.height() - 12), 1.5, 1.5);
        p.setFont(MomentCardFace::smallFont());
        p.setPen(pal.secondary);
        const QFontMetrics fm(MomentCardFace::smallFont());
        int y = g.quote.top() + 8;
        for (const QString &line : g.quoteLines) {
            p.drawText(QPoint(g.quote.left() + 12, y + fm.ascent()), line);
            y += fm.height();
        }
    }
}

} // namespace lirune
