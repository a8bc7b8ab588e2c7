#pragma once

#include "features/settings/widgets/settings_icons.h"

#include <QWidget>
#include <functional>

namespace lirune {

// One row of the settings list: a white glyph on a rounded square in the
// row's colour, the title, an optional value at the right and, in the
// phone-style layout, a chevron. In the desktop layout a selected row is
// tinted with the accent colour and an unselected row under the pointer is
// faintly highlighted.
class SettingsTile final : public QWidget {
public:
    static constexpr int kDesktopHeight = 44;
    static constexpr int kPhoneHeight = 52;
    static constexpr int kBadgeSize = 30;

    SettingsTile(SettingsIcon icon, QRgb badge, bool isDesktop, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setValue(const QString &value);
    void setSelected(bool selected);
    QString title() const { return _title; }
    QString value() const { return _value; }
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }

    std::function<void()> onTap;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SettingsIcon _icon;
    QRgb _badge;
    bool _desktop;
    QString _title;
    QString _value;
    bool _selected = false;
    bool _hovered = false;
};

// A card holding rows; the phone-style layout separates neighbouring rows
// with a thin line that starts after the glyph.
class SettingsGroup final : public QWidget {
public:
    explicit SettingsGroup(bool isDesktop, QWidget *parent = nullptr);
    void addTile(SettingsTile *tile);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _desktop;
    QList<SettingsTile *> _tiles;
};

} // namespace lirune
