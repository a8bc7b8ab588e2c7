#pragma once

#include "shared/widgets/line_icons.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace lirune {

// The top bar of a plain page: a leading icon button (back arrow or close),
// a centred title, and an empty slot of the same width that keeps it centred.
class PageTopBar final : public QWidget {
public:
    PageTopBar(LineIcon leading, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QAbstractButton *leadingButton() const { return _button; }
    // Drawn over a picture (a camera view): no background, white icon and title.
    void setOverPicture(bool on);
    std::function<void()> onLeading;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    QAbstractButton *_button;
    QLabel *_title;
    bool _overPicture = false;
};

} // namespace lirune
