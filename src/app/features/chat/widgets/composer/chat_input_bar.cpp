#include "features/chat/widgets/composer/chat_input_bar.h"

#include "core/theme/app_theme.h"
#include "core/ui/overlay_host.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "shared/widgets/icon_font.h"
#include "shared/widgets/official_badge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

enum class InputBarGlyph { attach, emoji, keyboard, microphone, send };

// A 44 × 46 tap area with a 22 px glyph in its middle.
class InputBarButton final : public QAbstractButton {
public:
    InputBarButton(InputBarGlyph glyph, QWidget *parent) : QAbstractButton(parent), glyph(glyph) {
        setFixedSize(44, 46);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    InputBarGlyph glyph;
    QColor color = QColor::fromRgba(theme::kGrey);

    // The emoji button's pictures: the smiley tinted with the muted icon
    // colour, the keyboard in its own colours.
    void setPicture(InputBarGlyph which) {
        glyph = which;
        delete _picture;
        const bool keyboard = which == InputBarGlyph::keyboard;
        _picture = new AppIcon(keyboard ? QStringLiteral(":/assets/icons/chat/input_keyboard.png")
                                        : QStringLiteral(":/assets/icons/chat/input_emoji.png"),
                               22, QColor::fromRgba(theme::kGrey), !keyboard, this);
        _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        _picture->move((width() - 22) / 2, (height() - 22) / 2);
        _picture->show();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
        if (const char *name = fontGlyph(); name && IconFont::paint(p, name, box, color)) return;
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        switch (glyph) {
        case InputBarGlyph::attach: {
            QPainterPath clip;
            clip.moveTo(c + QPointF(5, -3));
            clip.lineTo(c + QPointF(-3, 5));
            clip.arcTo(QRectF(c + QPointF(-7, 1), QSizeF(6, 6)), 225, 180);
            clip.lineTo(c + QPointF(7, -3));
            clip.arcTo(QRectF(c + QPointF(1, -9), QSizeF(8, 8)), 45, 180);
            clip.lineTo(c + QPointF(-7, 3));
            p.drawPath(clip);
            break;
        }
        case InputBarGlyph::emoji:
        case InputBarGlyph::keyboard:
            break; // a picture (setPicture)
        case InputBarGlyph::microphone:
            p.drawRoundedRect(QRectF(c.x() - 3.5, box.top() + 1, 7, 12), 3.5, 3.5);
            p.drawArc(QRectF(c.x() - 7, box.top() + 5, 14, 12), 180 * 16, 180 * 16);
            p.drawLine(c + QPointF(0, 6), c + QPointF(0, 10));
            break;
        case InputBarGlyph::send: {
            QPainterPath plane;
            plane.moveTo(box.left() + 1, box.top() + 3);
            plane.lineTo(box.right() - 1, c.y());
            plane.lineTo(box.left() + 1, box.bottom() - 3);
            plane.lineTo(box.left() + 4, c.y());
            plane.closeSubpath();
            p.setBrush(color);
            p.drawPath(plane);
            break;
        }
        }
    }

private:
    const char *fontGlyph() const {
        switch (glyph) {
        case InputBarGlyph::attach: return "attach_file";
        case InputBarGlyph::microphone: return "mic";
        case InputBarGlyph::send: return "send";
        default: return nullptr;
        }
    }

    AppIcon *_picture = nullptr;
};

} // namespace

ChatInputBar::ChatInputBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatInputBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 5, 1); // the frame's border, and the 4 px gap at the end
    row->setSpacing(0);
    _attach = new InputBarButton(InputBarGlyph::attach, this);
    _attach->setObjectName(QStringLiteral("chatAttachButton"));
    _field = new ComposerTextEdit(this);
    _emoji = new InputBarButton(InputBarGlyph::emoji, this);
    static_cast<InputBarButton *>(_emoji)->setPicture(InputBarGlyph::emoji);
    _emoji->setObjectName(QStringLiteral("chatEmojiButton"));
    _send = new InputBarButton(InputBarGlyph::microphone, this);
    _send->setObjectName(QStringLiteral("chatSendButton"));
    row->addWidget(_attach, 0, Qt::AlignBottom);
    row->addWidget(_field, 1, Qt::AlignVCenter);
    row->addWidget(_emoji, 0, Qt::AlignBottom);
    row->addWidget(_send, 0, Qt::AlignBottom);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);

    QObject::connect(_attach, &QAbstractButton::clicked, this, [this] {
        if (onAttach) onAttach();
    });
    QObject::connect(_emoji, &QAbstractButton::clicked, this, [this] { _onEmojiButtonTap(); });
    QObject::connect(_send, &QAbstractButton::clicked, this, [this] { _onSendButton(); });
    QObject::connect(_field, &QPlainTextEdit::textChanged, this, [this] { _refreshSendButton(); });
    _field->onSubmitted = [this](const QString &text) {
        if (!text.trimmed().isEmpty() && onSend) onSend(text);
    };
    _field->onTapped = [this] {
        if (_showEmojiPicker && onToggleEmojiPicker) onToggleEmojiPicker();
    };
    _dark = theme::AppTheme::isDark();
    _refreshSendButton();
}

ChatInputBar::~ChatInputBar() { _removeEmojiOverlay(); }

EmojiPanelLayer *ChatInputBar::emojiLayer() const { return _emojiOverlay; }

bool ChatInputBar::showsSend() const {
    return static_cast<InputBarButton *>(_send)->glyph == InputBarGlyph::send;
}

void ChatInputBar::setShowEmojiPicker(bool show) {
    _showEmojiPicker = show;
    static_cast<InputBarButton *>(_emoji)->setPicture(show ? InputBarGlyph::keyboard : InputBarGlyph::emoji);
}

void ChatInputBar::setHasPendingMedia(bool pending) {
    _hasPendingMedia = pending;
    _refreshSendButton();
}

void ChatInputBar::setDark(bool dark) {
    _dark = dark;
    _field->setDark(dark);
    update();
}

void ChatInputBar::_refreshSendButton() {
    auto *b = static_cast<InputBarButton *>(_send);
    const bool send = !_field->toPlainText().trimmed().isEmpty() || _hasPendingMedia;
    b->glyph = send ? InputBarGlyph::send : InputBarGlyph::microphone;
    b->color = QColor::fromRgba(send ? theme::kAccent : theme::kGrey);
    b->update();
}

void ChatInputBar::_onSendButton() {
    if (!showsSend()) {
        if (onVoiceRecord) onVoiceRecord();
        return;
    }
    const QString text = _field->toPlainText();
    if (text.trimmed().isEmpty() && !_hasPendingMedia) return;
    if (onSend) onSend(text);
}

void ChatInputBar::_onEmojiButtonTap() { _showDesktopEmojiPicker(); }

void ChatInputBar::_showDesktopEmojiPicker() {
    if (!_emojiOverlay) {
        if (!_emoji->isVisible()) return; // not laid out: nothing to anchor to
        QWidget *host = nullptr;
        if (auto *overlay = ui::OverlayHost::of(this)) host = overlay->widget();
        if (!host) host = window();
        const QRect anchor(_emoji->mapTo(host, QPoint(0, 0)), _emoji->size());
        auto *layer = new EmojiPanelLayer(anchor, host);
        QPointer<ChatInputBar> self(this);
        layer->onSelected = [self](const QString &emoji, bool isAnimated) {
            if (self) self->_handleEmojiSelected(emoji, isAnimated);
        };
        layer->onDismiss = [self] {
            if (!self) return;
            self->_removeEmojiOverlay();
            if (self->onToggleEmojiPicker) self->onToggleEmojiPicker();
        };
        if (auto *overlay = ui::OverlayHost::of(this)) overlay->insert(layer);
        else {
            layer->setGeometry(host->rect());
            layer->show();
            layer->raise();
        }
        _emojiOverlay = layer;
    } else {
        _removeEmojiOverlay();
    }
    if (onToggleEmojiPicker) onToggleEmojiPicker();
}

void ChatInputBar::_removeEmojiOverlay() {
    if (_emojiOverlay) {
        _emojiOverlay->hide();
        _emojiOverlay->deleteLater();
    }
    _emojiOverlay = nullptr;
}

void ChatInputBar::_handleEmojiSelected(const QString &emoji, bool) {
    // Not inserted into the field: every pick is a message of its own.
    if (onSend) onSend(emoji);
}

QRegion ChatInputBar::opaqueRegion() const {
    // The fill is a rounded rectangle of radius 8 half a pixel in from the
    // edges: from the first whole pixel inside it, and clear of its corners.
    constexpr int kRadius = 8, kEdge = 1;
    if (width() <= 2 * (kRadius + kEdge) || height() <= 2 * (kRadius + kEdge)) return {};
    return QRegion(kEdge, kRadius + kEdge, width() - 2 * kEdge, height() - 2 * (kRadius + kEdge))
        + QRegion(kRadius + kEdge, kEdge, width() - 2 * (kRadius + kEdge), height() - 2 * kEdge);
}

// The frame and its soft shadow are drawn once per size and theme and then
// copied: the bar floats over the message list and is repainted with every
// scroll step of it.
void ChatInputBar::paintEvent(QPaintEvent *) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (_frame.size() != pixels || _frame.devicePixelRatio() != dpr || _frameDark != _dark) {
        _frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _frame.setDevicePixelRatio(dpr);
        _frame.fill(Qt::transparent);
        _frameDark = _dark;
        QPainter f(&_frame);
        f.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (!_dark) {
            for (int i = 1; i <= 3; ++i) {
                f.setPen(Qt::NoPen);
                f.setBrush(QColor(0, 0, 0, 6));
                f.drawRoundedRect(frame.adjusted(-i, -i + 1, i, i + 1), 8 + i, 8 + i);
            }
        }
        f.setPen(QPen(_dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30), 1));
        f.setBrush(_dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        f.drawRoundedRect(frame, 8, 8);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), _frame);
}

} // namespace lirune
