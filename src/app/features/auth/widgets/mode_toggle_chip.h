#pragma once

#include "shared/widgets/line_icons.h"

#include <QAbstractButton>

namespace lirune {

// A small rounded chip in the accent colour with a white icon and text.
class ModeToggleChip final : public QAbstractButton {
public:
    explicit ModeToggleChip(QWidget *parent = nullptr);
    void setContent(LineIcon icon, const QString &text);
    LineIcon iconKind() const { return _icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon _icon = LineIcon::qrCode;
};

} // namespace lirune
