#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace lirune {

// The mark of an official account, group or channel: the picture
// "assets/icons/chat/Major.png" in a size × size box, decoded at the device
// pixel size. OfficialBadge (22) goes 6 px after the name in profile headers,
// OfficialBadgeStatic (16) 4 px after it in lists and the conversation top bar.
class OfficialBadgeImage : public QWidget {
public:
    static constexpr const char *kAsset = ":/assets/icons/chat/Major.png";
    explicit OfficialBadgeImage(int size, QWidget *parent = nullptr);
    int badgeSize() const { return _size; }
    // The picture at round(dpr × size) pixels square (cached per pixel size),
    // for painters that draw the badge without a widget.
    static QPixmap pixmap(int size, qreal devicePixelRatio);
    static void paint(QPainter &p, const QRectF &box, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
};

class OfficialBadge final : public OfficialBadgeImage {
public:
    static constexpr int kSize = 22;
    static constexpr int kGap = 6;
    explicit OfficialBadge(QWidget *parent = nullptr) : OfficialBadgeImage(kSize, parent) {}
};

class OfficialBadgeStatic final : public OfficialBadgeImage {
public:
    static constexpr int kSize = 16;
    static constexpr int kGap = 4;
    explicit OfficialBadgeStatic(QWidget *parent = nullptr) : OfficialBadgeImage(kSize, parent) {}
};

// An icon picture from the assets in a size × size box (22 by default),
// scaled to fit; with tint, painted in `color` (source-in). A picture that
// fails to load leaves the box empty.
class AppIcon final : public QWidget {
public:
    AppIcon(const QString &asset, int size = 22, QColor color = {}, bool tint = false, QWidget *parent = nullptr);
    bool loaded() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _image;
    QColor _color;
    bool _tint;
};

} // namespace lirune
