#pragma once

#include "core/i18n/live_text.h"
#include "shared/widgets/line_icons.h"

#include <QAbstractButton>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace lirune {

// The texts of the edit page's rows and sections follow a language change
// when given as keys.
//
// A row with an optional blue icon, a title over a grey explanation, and a
// switch at the right; the whole row toggles it.
class SwitchRow final : public QAbstractButton {
public:
    SwitchRow(std::optional<LineIcon> icon, i18n::LiveText title, i18n::LiveText subtitle, QWidget *parent = nullptr);
    QString title() const { return _title; }
    QSize sizeHint() const override { return {360, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<LineIcon> _icon;
    i18n::LiveText _title, _subtitle;
};

// A titled block of the edit page: the grey caption, then a rounded box
// holding the rows added to body().
class EditSection final : public QWidget {
public:
    EditSection(i18n::LiveText caption, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return _body; }
    QString caption() const;

private:
    QLabel *_caption;
    QWidget *_box;
    QVBoxLayout *_body;
};

} // namespace lirune
