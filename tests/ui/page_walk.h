#pragma once

// The checks of the page walk: the texts of a view's widgets against the
// pixels they are drawn on, and against the widgets that hold them; the
// conversation's background against the theme.
#include "features/chat/widgets/chat_background_widget.h"
#include "features/moments/widgets/composer_tool_button.h"
#include "shared/widgets/plain_text_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyleOption>
#include <QWidget>

namespace lirune::test::walk {

// Texts whose contrast with the background under them is below this are too
// faint (the theme's grey hints reach about 3).
inline constexpr double kMinContrast = 2.0;

inline double relativeLuminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A colour with alpha as it shows over an opaque background.
inline QColor over(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline double contrast(const QColor &text, const QColor &background) {
    const double a = relativeLuminance(over(text, background)), b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colour most pixels of `rect` have in the shot: what the text is drawn on.
inline QColor dominantColour(const QImage &shot, const QRect &rect) {
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// One text a widget shows, the colour it is drawn in and the room it has.
struct ShownText {
    QString text;
    std::optional<QColor> color; // none: painted in a colour the widget keeps to itself
    QRect room;                  // in the widget
    bool wraps = false;
    std::optional<QFont> font;   // when not the widget's own
};

inline QRect lineEditTextRect(QLineEdit *field) {
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = field->rect();
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    QRect r = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
    const QMargins m = field->textMargins();
    return r.marginsRemoved(m);
}

inline QRect pushButtonLabelRect(QPushButton *button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.rect = button->rect();
    opt.text = button->text();
    if (button->isFlat()) opt.features |= QStyleOptionButton::Flat;
    QRect r = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    if (!button->icon().isNull()) r.setLeft(r.left() + button->iconSize().width() + 4);
    return r;
}

// The text a widget draws itself, when it is one of the standard text widgets.
inline std::optional<ShownText> shownText(QWidget *w) {
    // Painted captions: the room the control paints its caption in.
    if (auto *tool = dynamic_cast<ComposerToolButton *>(w)) {
        if (tool->label().isEmpty()) return std::nullopt;
        return ShownText{tool->label(), std::nullopt, QRect(0, 28, tool->width(), 16), false,
                         ComposerToolButton::captionFont()};
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return std::nullopt;
        QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        if (label->indent() > 0) room.setLeft(room.left() + label->indent());
        return ShownText{label->text(), label->palette().color(label->foregroundRole()), room, label->wordWrap()};
    }
    if (auto *field = qobject_cast<QLineEdit *>(w)) {
        const bool placeholder = field->text().isEmpty();
        const QString text = placeholder ? field->placeholderText() : field->text();
        if (text.isEmpty() || field->echoMode() != QLineEdit::Normal) return std::nullopt;
        const QColor color = field->palette().color(placeholder ? QPalette::PlaceholderText : QPalette::Text);
        // A field scrolls or elides what is longer than it: only its height counts.
        QRect room = lineEditTextRect(field);
        room.setWidth(std::max(room.width(), field->fontMetrics().horizontalAdvance(text)));
        return ShownText{text, color, room, false};
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().isEmpty()) return std::nullopt;
        return ShownText{button->text(), button->palette().color(button->foregroundRole()), pushButtonLabelRect(button),
                         false};
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text().isEmpty()) return std::nullopt;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const QStyle::SubElement sub = qobject_cast<QCheckBox *>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        return ShownText{button->text(), button->palette().color(button->foregroundRole()),
                         button->style()->subElementRect(sub, &opt, button), false};
    }
    return std::nullopt;
}

// What does not fit: the text's lines by the font's metrics against the room.
inline QString misfit(QWidget *w, const ShownText &t) {
    const QFontMetrics fm = t.font ? QFontMetrics(*t.font) : w->fontMetrics();
    if (t.wraps) {
        auto *label = static_cast<QLabel *>(w);
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1) return QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height());
        return {};
    }
    int width = 0;
    const QStringList lines = t.text.split(QLatin1Char('\n'));
    for (const QString &line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const int height = lines.size() == 1 ? fm.height() : fm.lineSpacing() * int(lines.size() - 1) + fm.height();
    // A pixel of rounding either way is no cut.
    if (width > t.room.width() + 1) return QStringLiteral("needs %1 px of width, has %2").arg(width).arg(t.room.width());
    if (height > t.room.height() + 2)
        return QStringLiteral("needs %1 px of height, has %2").arg(height).arg(t.room.height());
    return {};
}

// The faults of the texts shown in `root`, one line each, against `shot`
// (root's own grab).
inline QStringList textFaults(QWidget *root, const QImage &shot) {
    QStringList faults;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        // Only what is on screen: inside the visible part of every parent.
        const QRect onScreen = w->visibleRegion().boundingRect();
        if (onScreen.isEmpty()) continue;
        const std::optional<ShownText> t = shownText(w);
        if (!t) continue;
        const QString who = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                            t->text.left(40));
        const QRect inRoot(w->mapTo(root, t->room.topLeft()), t->room.size());
        const QColor background = dominantColour(shot, inRoot.intersected(QRect(w->mapTo(root, onScreen.topLeft()), onScreen.size())));
        const double c = t->color ? contrast(*t->color, background) : kMinContrast;
        if (c < kMinContrast)
            faults << QStringLiteral("%1: %2 on %3, contrast %4").arg(who, t->color->name(QColor::HexArgb), background.name())
                          .arg(c, 0, 'f', 2);
        if (const QString m = misfit(w, *t); !m.isEmpty()) faults << who + QStringLiteral(": ") + m;
    }
    // Plain text views (names, titles) elide only when they are narrower
    // than their text.
    for (QWidget *w : widgets) {
        auto *view = dynamic_cast<PlainTextView *>(w);
        if (!view || !view->isVisibleTo(root) || view->visibleRegion().isEmpty() || view->text().isEmpty()) continue;
        if (view->width() < view->sizeHint().width()) continue;
        const QString shown = view->visibleLines().join(QLatin1Char('\n'));
        if (shown.contains(QChar(0x2026)) && !view->text().contains(QChar(0x2026)))
            faults << QStringLiteral("%1 \"%2\": cut to \"%3\" in %4 px, needs %5").arg(
                QString::fromLatin1(view->metaObject()->className()), view->text().left(40), shown)
                          .arg(view->width()).arg(view->sizeHint().width());
    }
    return faults;
}

// A conversation background in the other theme's lightness: most of its
// visible pixels light in the dark theme, or dark in the light one.
inline QStringList themeFaults(QWidget *root, const QImage &shot, bool dark) {
    QStringList faults;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        auto *backdrop = dynamic_cast<ChatBackgroundWidget *>(w);
        if (!backdrop || !backdrop->isVisibleTo(root)) continue;
        // The message list and the bars lie over it: its whole area counts,
        // where the bubbles take the lesser part.
        const QRect area = QRect(backdrop->mapTo(root, QPoint(0, 0)), backdrop->size()).intersected(root->rect());
        if (area.isEmpty()) continue;
        const QColor back = dominantColour(shot, area);
        const double luminance = relativeLuminance(back);
        if (dark ? luminance > 0.2 : luminance < 0.2)
            faults << QStringLiteral("ChatBackgroundWidget: %1 in the %2 theme").arg(back.name(), dark ? "dark" : "light");
    }
    return faults;
}

} // namespace lirune::test::walk
