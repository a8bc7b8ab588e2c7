#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace lirune {

// Which profile page draws a view: the group and channel pages share one
// form, the user page has its own variant of some views.
enum class ProfileVariant { groupOrChannel, user };

// A rounded block that stacks rows with thin dividers between them, indented
// from the left and running to the right edge. The group and channel form
// leaves out empty boxes (emptyBox()) that stand for hidden rows, so no
// divider is drawn next to them; the user form keeps every child.
class ProfileSection final : public QWidget {
public:
    static constexpr int kRadius = 12;
    static constexpr int kDividerIndent = 56;

    ProfileSection(ProfileVariant variant, QColor backgroundColor, QColor dividerColor, QList<QWidget *> children,
                   QWidget *parent = nullptr);

    // A box of zero height standing for a row hidden in the current state.
    static QWidget *emptyBox();
    static bool isEmptyBox(const QWidget *w);

    // The rows stacked, in order (empty boxes left out by the group form).
    const QList<QWidget *> &rows() const { return _rows; }
    // The y positions of the dividers drawn, top to bottom.
    QList<int> dividerPositions() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _background;
    QColor _divider;
    QList<QWidget *> _rows;
};

// The section colours of the current theme.
QColor profileSectionBackground();
QColor profileDividerColor();

} // namespace lirune
