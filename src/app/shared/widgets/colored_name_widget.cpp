/*
 * Sets up PlainTextView for names, emoji statuses and styled text. The setters hand font and text
 * to the base class, while the name and styled text pick their colours in textColor overrides. The
 * name's colour is worked out on each call, so the theme in force at that moment decides the last
 * fallback.
 */
#include "shared/widgets/colored_name_widget.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_palette.h"

namespace lirune {

ColoredNameWidget::ColoredNameWidget(QWidget *parent) : ColoredNameWidget(Params(), parent) {}

ColoredNameWidget::ColoredNameWidget(const Params &params, QWidget *parent) : PlainTextView(parent) {
    setParams(params);
}

void ColoredNameWidget::setParams(const Params &params) {
    _params = params;
    setTextFont(theme::appFont(params.fontSize, params.fontWeight));
    setMaxLines(params.maxLines);
    setOverflow(params.overflow);
    setText(params.name);
    update();
}

QColor ColoredNameWidget::colorFor(const QString &nicknameColor, const std::optional<QColor> &fallback, bool dark) {
    if (const auto c = AvatarPalette::nameColor(nicknameColor)) return *c;
    if (fallback) return *fallback;
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor ColoredNameWidget::textColor() const {
    return colorFor(_params.nicknameColor, _params.color, theme::AppTheme::isDark());
}

EmojiStatusWidget::EmojiStatusWidget(const QString &emoji, double fontSize, QWidget *parent) : PlainTextView(parent) {
    // The line limit has to be set before setEmoji, which measures the widget and fixes its size.
    setMaxLines(1);
    setEmoji(emoji, fontSize);
}

void EmojiStatusWidget::setEmoji(const QString &emoji, double fontSize) {
    setTextFont(theme::appFont(fontSize * 0.85));
    setText(emoji);
    // Comes last because the size depends on the new font and text; a later change that skips this
    // step would keep the old fixed size.
    applySize();
}

QSize EmojiStatusWidget::sizeHint() const {
    if (text().isEmpty()) return {0, 0};
    return PlainTextView::sizeHint();
}

void EmojiStatusWidget::applySize() {
    setFixedSize(sizeHint());
}

AnimatedEmojiText::AnimatedEmojiText(const QString &text, QWidget *parent) : PlainTextView(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(text);
}

void AnimatedEmojiText::setStyle(const QFont &font, const QColor &color) {
    _color = color;
    setTextFont(font);
}

// Until setStyle gives a valid colour, the base class decides.
QColor AnimatedEmojiText::textColor() const { return _color.isValid() ? _color : PlainTextView::textColor(); }

} // namespace lirune
