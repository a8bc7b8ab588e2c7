#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QSvgRenderer;

namespace lirune {

// Round swatches in a wrapping row, painted: each a gradient (two colours)
// or a solid colour; the selected one has a ring and a check mark. A click
// calls onPicked with the swatch's index.
class StyleSwatchGrid final : public QWidget {
public:
    struct Swatch {
        QColor first, second; // equal for a solid colour
    };
    explicit StyleSwatchGrid(QList<Swatch> swatches, QWidget *parent = nullptr);

    void setSelected(int index);
    int selected() const { return _selected; }
    int count() const { return int(_swatches.size()); }
    QRect swatchRect(int index) const;
    std::function<void(int)> onPicked;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int perRow(int width) const;
    QList<Swatch> _swatches;
    int _selected = 0;
};

// The header preview of the personalization page: the picked background
// gradient under the white pattern, the avatar in a white ring and the name
// in the picked colour.
class PersonalizationPreview final : public QWidget {
public:
    explicit PersonalizationPreview(QWidget *parent = nullptr);
    void setContent(const QString &name, const QString &avatarUrl, int background, int nameColor);
    QString name() const { return _name; }
    QColor nameColor() const;
    QWidget *avatarWidget() const { return _avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _name, _avatarUrl;
    int _background = 0, _nameColor = 0;
    QWidget *_avatar = nullptr; // the picture when there is one
};

} // namespace lirune
