#pragma once

#include "core/ui/animation.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace lirune {

// The error under a form: one centred line (or more when long) in the error
// red; its appearance and disappearance animate the height over 200 ms.
class ErrorLine final : public QWidget {
public:
    static constexpr qint64 kAnimationMs = 200;
    explicit ErrorLine(QWidget *parent = nullptr);
    // None hides the line.
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const { return _message; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int fullHeight() const;
    void applyHeight();
    void applyColor();

    QLabel *_label;
    std::optional<QString> _message;
    ui::Animator _height;
};

} // namespace lirune
