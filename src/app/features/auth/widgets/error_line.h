#pragma once

#include "core/ui/animation.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace lirune {

// The error under a form: one centred line (or more when long) in the error
// red. The form keeps room for one line whether or not an error is shown, so
// nothing above or below it moves when one appears; a longer error grows the
// line over 200 ms.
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
    int reservedHeight() const; // one line
    int fullHeight() const;
    void applyHeight();
    void applyColor();

    QLabel *_label;
    std::optional<QString> _message;
    ui::Animator _height;
};

} // namespace lirune
