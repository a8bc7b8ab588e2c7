#pragma once

#include "core/i18n/live_text.h"

#include <QWidget>
#include <functional>

namespace lirune {

// A choice offered in a bottom sheet: the label, an optional line under it,
// and a check mark in the accent colour at the selected option.
struct SelectionOption {
    i18n::LiveText label;
    i18n::LiveText subtitle; // empty: none
    bool selected = false;
    std::function<void()> onTap;
};

// The card of a selection sheet: its title, then one row per option. A tap
// runs the option's action, then closes the sheet. Texts given as keys or
// made texts are said in the new language when it changes while it is open.
class SelectionSheet final : public QWidget {
public:
    SelectionSheet(i18n::LiveText title, QList<SelectionOption> options, QWidget *parent = nullptr);
    const QList<SelectionOption> &options() const { return _options; }
    QString title() const { return _title; }
    QRect optionRect(int index) const;
    // Runs option `index` as a tap does.
    void choose(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int rowHeight(int index) const;
    i18n::LiveText _title;
    QList<SelectionOption> _options;
};

} // namespace lirune
