#pragma once

#include "features/profile/widgets/profile_section.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace lirune {

// Draws a glyph into a box in a colour.
using ProfileIconPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;

// A tappable row: the icon (grey unless coloured), the title taking the free
// width, and the trailing view. The user form writes the prefix and a blank
// before the title, in the title's colour.
class ProfileCell final : public QWidget {
public:
    static constexpr int kHeight = 48;
    static constexpr int kIconSize = 22;

    struct Params {
        ProfileIconPainter icon;           // none: the title starts at the row's start
        std::optional<QColor> iconColor;   // none: grey
        QString title;
        std::optional<QString> prefix;     // user form only
        std::optional<QColor> titleColor;  // none: white (dark) or black (light)
        QWidget *trailing = nullptr;       // taken over by the cell
        std::function<void()> onTap;
    };

    ProfileCell(ProfileVariant variant, Params params, QWidget *parent = nullptr);

    // The title line as drawn ("2 个 共同群组" with a prefix).
    QString titleLine() const;
    QColor titleColor() const;
    QRect titleRect() const;
    QWidget *trailing() const { return _params.trailing; }
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProfileVariant _variant;
    Params _params;
};

// A row of two left-aligned lines: the value over a smaller grey label. The
// user form always draws the value in the theme's text colour.
class ProfileInfoCell final : public QWidget {
public:
    ProfileInfoCell(ProfileVariant variant, QString value, QString label, std::optional<QColor> valueColor = {},
                    std::function<void()> onTap = {}, QWidget *parent = nullptr);

    QString value() const { return _value; }
    QString label() const { return _label; }
    QColor valueColor() const;
    void tap();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProfileVariant _variant;
    QString _value;
    QString _label;
    std::optional<QColor> _valueColor;
    std::function<void()> _onTap;
};

// The end of a counted row: the count in grey, then a chevron.
class CountTrailing final : public QWidget {
public:
    explicit CountTrailing(QString text, QWidget *parent = nullptr);
    QString text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// A chevron alone, for rows that open a page without a count.
class ArrowTrailing final : public QWidget {
public:
    explicit ArrowTrailing(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lirune
