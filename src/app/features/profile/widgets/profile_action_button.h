#pragma once

#include "features/profile/widgets/profile_cell.h"

#include <QWidget>
#include <functional>

namespace lirune {

class ProgressRing;

// A header button: a body with the icon and the caption under it. The group
// and channel pages use the tinted look (a rounded square tinted with the
// accent, red when destructive; loading is not drawn); the user page uses
// the glass look (a translucent white circle over the header gradient, a
// white icon that a spinner replaces while loading, taps ignored then).
class ProfileActionButton final : public QWidget {
public:
    static constexpr int kBodySize = 52;
    static constexpr int kWidth = 72;

    ProfileActionButton(ProfileVariant variant, ProfileIconPainter icon, QString label, std::function<void()> onTap,
                        bool isLoading = false, bool isDestructive = false, QWidget *parent = nullptr);

    void setLoading(bool loading);
    void setLabel(const QString &label);
    void setIcon(ProfileIconPainter icon);
    bool isLoading() const { return _loading; }
    QString label() const { return _label; }
    // Whether the spinner is shown in place of the icon.
    bool showsSpinner() const;
    // The colour of the icon and caption as drawn.
    QColor foreground() const;
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProfileVariant _variant;
    ProfileIconPainter _icon;
    QString _label;
    std::function<void()> _onTap;
    bool _loading;
    bool _destructive;
    ProgressRing *_ring;
};

} // namespace lirune
