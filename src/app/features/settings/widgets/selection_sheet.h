#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

// A choice offered in a bottom sheet: the label, an optional line under it,
// and a check mark in the accent colour at the selected option.
struct SelectionOption {
    QString label;
    QString subtitle; // empty: none
    bool selected = false;
    std::function<void()> onTap;
};

// The card of a selection sheet: its title, then one row per option. A tap
// runs the option's action, then closes the sheet.
class SelectionSheet final : public QWidget {
public:
    SelectionSheet(const QString &title, QList<SelectionOption> options, QWidget *parent = nullptr);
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
    QString _title;
    QList<SelectionOption> _options;
};

} // namespace lirune
