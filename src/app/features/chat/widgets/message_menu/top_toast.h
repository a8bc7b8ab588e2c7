#pragma once

#include "core/async/scheduler.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

namespace ui {
class Animator;
}

// The confirmation that slides down from the top of the window: a pill with
// a green check and the text, 300 ms in, 2 s after it appeared 300 ms back
// up, then `onDismiss` (its owner removes it). Several may be shown at once.
// It takes no pointer input.
class TopToast final : public QWidget {
public:
    static constexpr qint64 kSlideMs = 300;
    static constexpr qint64 kStayMs = 2000;

    TopToast(QString message, bool dark, std::function<void()> onDismiss, QWidget *parent = nullptr);
    ~TopToast() override;

    const QString &message() const { return _message; }
    double slideValue() const;
    // The text as the pill shows it at the toast's width: whole when it fits.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth() const;
    QString _message;
    bool _dark;
    std::function<void()> _onDismiss;
    std::unique_ptr<ui::Animator> _controller;
    TimerHandle _stay;
};

} // namespace lirune
