#pragma once

#include "shared/widgets/line_icons.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace lirune {

namespace i18n {
class LiveTexts;
}

// The pieces of the grouped settings lists (privacy, devices, ...): a small
// grey title above a card, a grey note below it, the rounded card holding
// rows with thin dividers, and the painted rows themselves.

// Upper-cased small grey text (only English titles change).
QLabel *makeSettingsSectionTitle(const QString &text, QWidget *parent);
// A small grey footnote under a card.
QLabel *makeSettingsSectionNote(const QString &text, QWidget *parent);
// The same two with the text of `key` in the current language, now and
// after every language change.
QLabel *makeSettingsSectionTitle(i18n::LiveTexts &texts, const QString &key, QWidget *parent);
QLabel *makeSettingsSectionNote(i18n::LiveTexts &texts, const QString &key, QWidget *parent);

class SettingsCard final : public QWidget {
public:
    explicit SettingsCard(QWidget *parent = nullptr, int dividerIndent = 16);
    void addRow(QWidget *row);
    QList<QWidget *> rows() const { return _rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> _rows;
    int _indent;
};

// A row of a card: optional icon, title (optionally coloured and centred),
// optional subtitle, and at the right an optional value with a chevron, a
// green "在线" badge or a close cross. Rows may be swiped from the right to
// ask for their dismissal.
class SettingsListRow final : public QWidget {
public:
    explicit SettingsListRow(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // The value shown at the right with a chevron; none: neither is drawn.
    void setValue(const std::optional<QString> &value);
    void setTitleColor(const QColor &color); // invalid: the text colour
    void setIcon(std::optional<LineIcon> icon, const QColor &color = {});
    void setCentred(bool centred);
    void setChevron(bool chevron);            // a chevron without a value
    void setOnlineBadge(const QString &text); // empty: none
    void setCloseButton(bool shown);
    void setBusy(bool busy); // a spinner in place of the icon; taps ignored
    void setSwipeToDismiss(bool enabled);
    // Puts a swiped row back in place.
    void resetSwipe();

    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    std::optional<QString> value() const { return _value; }
    QString onlineBadge() const { return _badge; }
    bool isBusy() const { return _busy; }
    int swipeOffset() const { return _swipe; }
    QRect closeButtonRect() const;

    std::function<void()> onTap;
    std::function<void()> onClose;
    std::function<void()> onSwipeDismissed;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _title, _subtitle, _badge;
    std::optional<QString> _value;
    QColor _titleColor;
    std::optional<LineIcon> _icon;
    QColor _iconColor;
    bool _centred = false, _chevron = false, _close = false, _busy = false, _swipeEnabled = false;
    std::optional<int> _pressX;
    int _swipe = 0; // how far the row is dragged to the left (<= 0)
};

// A row with a title, a subtitle below it and a switch in the accent colour.
// Toggling calls onChanged with the new value; the switch keeps showing the
// value it was given until setValue. While busy a spinner replaces the
// switch and taps are ignored.
class SettingsSwitchRow final : public QWidget {
public:
    explicit SettingsSwitchRow(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setValue(bool on);
    void setBusy(bool busy);
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    bool value() const { return _on; }
    bool isBusy() const { return _busy; }
    std::function<void(bool)> onChanged;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _title, _subtitle;
    bool _on = false;
    bool _busy = false;
};

} // namespace lirune
