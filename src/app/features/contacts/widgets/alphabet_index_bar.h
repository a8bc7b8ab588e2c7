#pragma once

#include "core/async/scheduler.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

// The column of section letters along the contacts list. A tap on a letter
// selects and shows it, and hides it 500 ms later; a vertical drag makes the
// letter under the pointer active, selecting and showing each new one, and
// hides it when the drag ends.
class AlphabetIndexBar final : public QWidget {
public:
    static constexpr int kCell = 16;
    static constexpr int kPadding = 4;
    static constexpr int kWidth = 20;
    static constexpr qint64 kTapHideMs = 500;
    static constexpr int kDragSlop = 4;

    explicit AlphabetIndexBar(QWidget *parent = nullptr);

    void setLetters(QStringList letters);
    const QStringList &letters() const { return _letters; }
    std::optional<QString> activeLetter() const { return _active; }
    // The letter under a vertical position of the bar, or none.
    std::optional<QString> letterAt(int y) const;
    // The centre of a letter's cell (tests and hit areas).
    QPoint cellCentre(int index) const;

    std::function<void(const QString &)> onLetterSelected;
    std::function<void(const QString &)> onLetterShown;
    std::function<void()> onLetterHidden;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int columnTop() const;
    void handleDrag(int y);

    QStringList _letters;
    std::optional<QString> _active;
    std::optional<int> _pressY;
    bool _dragging = false;
    TimerHandle _hide;
};

} // namespace lirune
