#pragma once

#include "shared/widgets/plain_text_view.h"

#include <QColor>
#include <optional>

namespace lirune {

// A name in the user's chosen colour: the name colour of the style string,
// else the given colour, else white (dark theme) or black (light theme).
class ColoredNameWidget final : public PlainTextView {
public:
    struct Params {
        QString name;
        QString nicknameColor; // style string, may be empty
        double fontSize = 16;
        int fontWeight = QFont::Normal;
        std::optional<QColor> color;
        std::optional<int> maxLines;
        std::optional<Qt::TextElideMode> overflow;
    };
    explicit ColoredNameWidget(QWidget *parent = nullptr);
    explicit ColoredNameWidget(const Params &params, QWidget *parent = nullptr);
    void setParams(const Params &params);
    const Params &params() const { return _params; }

    // The colour of a name: style, fallback, then the theme's text colour.
    static QColor colorFor(const QString &nicknameColor, const std::optional<QColor> &fallback, bool dark);

protected:
    QColor textColor() const override;

private:
    Params _params;
};

// A user's emoji status beside the name, at 0.85 of the name's font size;
// an empty emoji takes no space.
class EmojiStatusWidget final : public PlainTextView {
public:
    explicit EmojiStatusWidget(const QString &emoji = {}, double fontSize = 16, QWidget *parent = nullptr);
    void setEmoji(const QString &emoji, double fontSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void applySize();
};

// The text of a moment: one plain text view with the given style, line
// limit and overflow; emoji come from the colour emoji font.
class AnimatedEmojiText final : public PlainTextView {
public:
    explicit AnimatedEmojiText(const QString &text = {}, QWidget *parent = nullptr);
    void setStyle(const QFont &font, const QColor &color);

protected:
    QColor textColor() const override;

private:
    QColor _color;
};

} // namespace lirune
