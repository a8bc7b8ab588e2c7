#pragma once

#include "shared/widgets/line_icons.h"

#include <QAbstractButton>

namespace lirune {

// One button of the publish page's toolbar: a glyph over a caption. A
// disabled button is grey at half opacity and takes no clicks; an active one
// is drawn in the accent colour, others in the secondary text colour. The
// caption is never cut: the button widens to hold it.
class ComposerToolButton final : public QAbstractButton {
public:
    ComposerToolButton(LineIcon icon, QString label, bool isDark, QWidget *parent = nullptr);
    void setIcon(LineIcon icon);
    void setLabel(const QString &label);
    QString label() const { return _label; }
    void setDisabledLook(bool disabled);
    bool isDisabledLook() const { return _disabled; }
    void setActive(bool active);
    // 48 px square, wider when the caption needs it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static QFont captionFont();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LineIcon _icon;
    QString _label;
    bool _isDark;
    bool _disabled = false;
    bool _active = false;
};

} // namespace lirune
