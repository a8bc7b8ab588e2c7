/*
 * Paints the quoted message of a reply: an accent bar, an optional thumbnail, the sender's name
 * and one line of summary, with room for a trailing widget. fromMessage() turns a message into the
 * fields, and the constructor requests the picture once, so later repaints only read its state.
 * The choice of thumbnail is separate from the decision where it may be loaded from, which
 * thumbSource() makes. Size hints and painting add up the same widths and must be changed
 * together.
 */
#include "features/chat/widgets/composer/reply_preview.h"

#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_bubble/media_picture.h"

#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace lirune {

namespace {

// Argument order is the order of preference; a field that is set but empty counts as missing. The
// pointers avoid copying every candidate string.
std::optional<QString> replyFirstNonEmpty(std::initializer_list<const std::optional<QString> *> fields) {
    for (const auto *f : fields)
        if (*f && !(*f)->isEmpty()) return **f;
    return std::nullopt;
}

bool replyThumbKind(MessageItemType t) {
    return t == MessageItemType::image || t == MessageItemType::video || t == MessageItemType::gif ||
           t == MessageItemType::sticker;
}

// A path inside one of this application's own folders (temporary files, the
// data folder with its documents and caches).
bool replyPathInAppFolders(const QString &path) {
    // Cleaning first resolves inner \"..\" parts, so a path cannot begin with an application
    // folder and then lead out of it.
    const QString clean = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(clean) || clean.contains(QStringLiteral("/../"))) return false;
    if (isInAppTemporaryDirectory(clean)) return true;
    for (auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        const QString root = QDir::cleanPath(QStandardPaths::writableLocation(location));
        // The added slash keeps a sibling apart: with root /data/app, /data/app2/x does not match.
        // An empty root is skipped because the prefix would then be a lone slash, which fits any
        // absolute Unix path.
        if (!root.isEmpty() && clean.startsWith(root + QLatin1Char('/'))) return true;
    }
    return false;
}

constexpr int kReplyBar = 3;
constexpr int kReplyNameSize = 13;

} // namespace

// Without expand the Maximum policy makes the size hint the upper limit, so the preview is no
// wider than its content needs.
ReplyPreview::ReplyPreview(Fields fields, QWidget *parent)
    : QWidget(parent), _f(std::move(fields)), _picture(std::make_unique<BubblePicture>()) {
    setObjectName(QStringLiteral("replyPreview"));
    setSizePolicy(_f.expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (showsThumbnail()) {
        // The picture may arrive after the widget is gone, so the callback goes through a guarded
        // pointer.
        QPointer<ReplyPreview> self(this);
        _picture->request(thumbnailSource(), kThumb * 2, [self] {
            if (self) self->update();
        });
    }
}

ReplyPreview::~ReplyPreview() = default;

ReplyPreview *ReplyPreview::fromMessage(const MessageItem &m, const QColor &accentColor, const QColor &textColor,
                                        QWidget *trailing, QWidget *parent) {
    Fields f;
    f.senderName = m.senderName;
    f.type = m.type;
    f.content = m.content;
    f.fileName = m.fileName;
    f.thumbnail = thumbForMessage(m);
    // True only if the user sent the message and the chosen thumbnail is its local path. This flag
    // lets thumbSource() open a file outside the application's folders, so it must not be set for
    // a path that came from someone else.
    f.thumbnailIsOwnFile = m.isMine && f.thumbnail && m.localPath && *f.thumbnail == *m.localPath;
    f.accentColor = accentColor;
    f.textColor = textColor;
    f.expand = true;
    auto *view = new ReplyPreview(std::move(f), parent);
    if (trailing) {
        trailing->setParent(view);
        // setParent() hides a widget, so it has to be shown again. The preview owns it from here
        // on, and resizeEvent() places it.
        trailing->show();
        view->_trailing = trailing;
    }
    return view;
}

// Images and GIFs prefer the local file, stickers the thumbnail. A video offers its thumbnail
// alone, so without one the preview has no picture box.
std::optional<QString> ReplyPreview::thumbForMessage(const MessageItem &m) {
    switch (m.type) {
    case MessageItemType::image:
    case MessageItemType::gif: return replyFirstNonEmpty({&m.localPath, &m.thumbnail, &m.mediaUrl});
    case MessageItemType::video: return replyFirstNonEmpty({&m.thumbnail});
    case MessageItemType::sticker: return replyFirstNonEmpty({&m.thumbnail, &m.localPath, &m.mediaUrl});
    default: return std::nullopt;
    }
}

// Where the content can be a caption, it is used trimmed, and blank content falls back to the
// type's name: an image with \"  \" reads as the photo text. Voice, location, album and similar
// types ignore the content, and a file shows its name.
QString ReplyPreview::previewText(MessageItemType type, const QString &content, const std::optional<QString> &fileName) {
    const QString t = content.trimmed();
    const auto orElse = [&t](const char16_t *fallback) { return t.isEmpty() ? chat_texts::text(fallback) : t; };
    switch (type) {
    case MessageItemType::image: return orElse(u"photo");
    case MessageItemType::video: return orElse(u"video");
    case MessageItemType::voice:
    case MessageItemType::audio: return chat_texts::text(u"chat_voice_message");
    case MessageItemType::file: return fileName && !fileName->isEmpty() ? *fileName : chat_texts::text(u"file");
    case MessageItemType::sticker: return orElse(u"sticker");
    case MessageItemType::gif: return QStringLiteral("GIF");
    case MessageItemType::location: return chat_texts::text(u"chat_location");
    case MessageItemType::contact: return orElse(u"chat_contact_card_short");
    case MessageItemType::album: return chat_texts::text(u"album");
    // Their content is the wallet's JSON: they read as the chat list's previews do.
    case MessageItemType::redPacket: return chat_texts::text(u"chat_preview_red_packet");
    case MessageItemType::transfer: return chat_texts::text(u"chat_preview_transfer");
    default: return orElse(u"message");
    }
}

// Web addresses are taken as they are. Local paths must be the user's own file or lie in an
// application folder. What remains is treated as a path on the media server.
MediaPictureSource ReplyPreview::thumbSource(const QString &thumbnail, MessageItemType type, bool ownFile) {
    using K = MediaPictureSource::Kind;
    if (thumbnail.isEmpty() || !replyThumbKind(type)) return {};
    if (thumbnail.startsWith(QLatin1String("http://")) || thumbnail.startsWith(QLatin1String("https://")))
        return {K::network, thumbnail};
    const bool fileUrl = thumbnail.startsWith(QLatin1String("file://"));
    const QString path = fileUrl ? thumbnail.mid(7) : thumbnail;
    if (fileUrl || QDir::isAbsolutePath(path)) {
        if ((ownFile && QDir::isAbsolutePath(path)) || replyPathInAppFolders(path)) return {K::file, path};
        if (fileUrl) return {}; // a file of somebody else's machine: nothing to load
    }
    // A plain absolute path that was not accepted above also ends here, since a server path such
    // as /media/a.jpg looks absolute on Unix.
    return {K::network, ApiConfig::getMediaUrl(thumbnail)};
}

QString ReplyPreview::senderText() const {
    return _f.senderName.isEmpty() ? chat_texts::text(u"message") : _f.senderName;
}

QString ReplyPreview::secondLine() const { return previewText(_f.type, _f.content, _f.fileName); }

// Decides the layout as well as the loading. It can be true while thumbSource() gives an empty
// source, and the box then still takes its place.
bool ReplyPreview::showsThumbnail() const {
    return _f.thumbnail && !_f.thumbnail->isEmpty() && replyThumbKind(_f.type);
}

MediaPictureSource ReplyPreview::thumbnailSource() const {
    return showsThumbnail() ? thumbSource(*_f.thumbnail, _f.type, _f.thumbnailIsOwnFile) : MediaPictureSource{};
}

// Has to match the steps by which paintEvent() advances x: without a thumbnail 3 + 8 = 11 px.
int ReplyPreview::leftPartWidth() const {
    return kReplyBar + (showsThumbnail() ? 6 + kThumb + 8 : 8);
}

// The wider of the two lines counts. The 2 spare pixels absorb fractions that these whole-pixel
// metrics round away but paintEvent() measures, so a line that fits is not elided.
int ReplyPreview::textWidth() const {
    const QFontMetrics name(theme::appFont(kReplyNameSize, QFont::DemiBold));
    const QFontMetrics line(theme::appFont(kReplyNameSize));
    return std::max(name.horizontalAdvance(senderText()), line.horizontalAdvance(secondLine())) + 2;
}

// The tallest of text, thumbnail and trailing widget sets the height; a thumbnail gets 3 px above
// and below.
QSize ReplyPreview::sizeHint() const {
    const int pad = showsThumbnail() ? 2 : 4;
    const int textH = QFontMetrics(theme::appFont(kReplyNameSize, QFont::DemiBold)).height() + 1 +
                      QFontMetrics(theme::appFont(kReplyNameSize)).height() + 2 * pad;
    const int h = std::max(textH, showsThumbnail() ? kThumb + 6 : 0);
    const int trailingW = _trailing ? _trailing->sizeHint().width() : 0;
    const int trailingH = _trailing ? _trailing->sizeHint().height() : 0;
    return {_f.margin.left() + leftPartWidth() + textWidth() + trailingW + _f.margin.right(),
            _f.margin.top() + std::max(h, trailingH) + _f.margin.bottom()};
}

QSize ReplyPreview::minimumSizeHint() const { return {leftPartWidth() + 40, sizeHint().height()}; }

void ReplyPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_trailing) {
        const QSize s = _trailing->sizeHint();
        const QRect inner = rect().marginsRemoved(_f.margin);
        // QRect::right() is the last pixel inside, hence the + 1: for an inner area from 0 to 299
        // and a 24 px widget, x is 276.
        _trailing->setGeometry(inner.right() + 1 - s.width(), inner.top() + (inner.height() - s.height()) / 2, s.width(),
                               s.height());
    }
}

void ReplyPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).marginsRemoved(_f.margin);
    if (_f.filled) {
        QPainterPath clip;
        clip.addRoundedRect(inner, 6, 6);
        // Set before the bar is drawn, so the bar follows the rounded left corners too.
        p.setClipPath(clip);
        QColor tint = _f.accentColor;
        tint.setAlphaF(0.12f);
        p.fillRect(inner, tint);
    }
    p.fillRect(QRectF(inner.left(), inner.top(), kReplyBar, inner.height()), _f.accentColor);
    qreal x = inner.left() + kReplyBar;
    const bool thumb = showsThumbnail();
    if (thumb) {
        x += 6;
        const QRectF box(x, inner.center().y() - kThumb / 2.0, kThumb, kThumb);
        QPainterPath rounded;
        rounded.addRoundedRect(box, 5, 5);
        p.save();
        // Intersecting keeps the outer rounded clip in force; replacing it would let the thumbnail
        // paint beyond the filled shape.
        p.setClipPath(rounded, Qt::IntersectClip);
        if (_picture->phase() == BubblePicture::Phase::ready || !_picture->image().isNull()) {
            const QImage &img = _picture->image();
            // Scales to cover the box and lets the clip cut the rest: in a box of side 30, a 200 ×
            // 100 picture becomes 60 × 30 and loses 15 px left and right.
            const QSizeF scaled = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                               scaled.width(), scaled.height()),
                        img);
        } else {
            QColor tint = _f.accentColor;
            tint.setAlphaF(0.15f);
            p.fillRect(box, tint);
        }
        p.restore();
        x += kThumb + 8;
    } else {
        x += 8;
    }
    const int trailingW = _trailing ? _trailing->width() : 0;
    // An expanding preview gives the text all the space up to the trailing widget; otherwise the
    // text ends at its own width or at that limit, whichever comes first.
    const qreal right = _f.expand ? inner.right() - trailingW : std::min(inner.right() - trailingW, x + textWidth());
    // A very narrow widget would make this negative.
    const qreal w = std::max<qreal>(0, right - x);
    const QFont nameFont = theme::appFont(kReplyNameSize, QFont::DemiBold);
    const QFont lineFont = theme::appFont(kReplyNameSize);
    const QFontMetricsF nm(nameFont), lm(lineFont);
    const qreal total = nm.height() + 1 + lm.height();
    const qreal top = inner.center().y() - total / 2;
    p.setFont(nameFont);
    p.setPen(_f.accentColor);
    p.drawText(QRectF(x, top, w, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(senderText(), Qt::ElideRight, w));
    p.setFont(lineFont);
    p.setPen(_f.textColor);
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several lines fits on one.
    p.drawText(QRectF(x, top + nm.height() + 1, w, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(secondLine().simplified(), Qt::ElideRight, w));
}

// Letting go outside the widget cancels the tap. Without a handler, or with another button, the
// base class ignores the event and the parent can receive it.
void ReplyPreview::mouseReleaseEvent(QMouseEvent *event) {
    if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap();
    else QWidget::mouseReleaseEvent(event);
}

} // namespace lirune
