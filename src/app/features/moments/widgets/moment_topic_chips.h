#pragma once

#include <QStringList>
#include <QWidget>

namespace lirune {

// A moment's topics as chips ("#" and the name in the accent colour),
// wrapping over lines; the chips do nothing when tapped.
class MomentTopicChips final : public QWidget {
public:
    explicit MomentTopicChips(const QStringList &topics, QWidget *parent = nullptr);
    QStringList chipTexts() const;
    // Chips of these texts placed at a width, wrapping (list cards use it too).
    static QList<QRect> chipRects(const QStringList &texts, int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList _texts;
};

} // namespace lirune
