#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace lirune {

// Emojis in order, wrapping onto further lines, painted; a click calls
// onTapped with the emoji.
class RecentEmojiGrid final : public QWidget {
public:
    explicit RecentEmojiGrid(QWidget *parent = nullptr);
    void setEmojis(const QStringList &emojis);
    const QStringList &emojis() const { return _emojis; }
    QRect cellRect(int index) const;
    std::function<void(const QString &)> onTapped;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int perRow(int width) const;
    QStringList _emojis;
};

} // namespace lirune
