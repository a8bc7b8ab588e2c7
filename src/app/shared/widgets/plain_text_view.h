#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

namespace lirune {

// Text drawn as plain text (never markup): wrapped to the width, limited to
// maxLines with the last line elided when an overflow mode is given. The base
// of the name and moment-text views.
class PlainTextView : public QWidget {
public:
    explicit PlainTextView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return _text; }
    void setTextFont(const QFont &font);
    QFont textFont() const { return _font; }
    void setMaxLines(std::optional<int> lines);
    // Qt::ElideNone: cut without a mark.
    void setOverflow(std::optional<Qt::TextElideMode> mode);
    void setAlignment(Qt::Alignment alignment);
    // The lines as drawn at the current width (tests and accessibility).
    QStringList visibleLines() const { return visibleLines(width()); }
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The colour the text is drawn in now.
    virtual QColor textColor() const;
    void paintEvent(QPaintEvent *event) override;
    void changed();

private:
    QString _text;
    QFont _font;
    std::optional<int> _maxLines;
    std::optional<Qt::TextElideMode> _overflow;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace lirune
