#pragma once

#include "core/i18n/live_text.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

// One row of an action sheet.
struct ProfileActionSheetItem {
    i18n::LiveText label;
    bool isDestructive = false;
    std::function<void()> onTap;
};

// The bottom sheet of every menu, report choice and confirmation of the
// profile pages: a rounded card with an optional header (title in small grey
// bold type, message under it, a full-width divider), one centred row per
// item (red when destructive, else the accent) with dividers between rows,
// and under it a second card holding "取消". It yields no result: a tap on
// an item closes this sheet and runs the item's action. The title and the
// message wrap onto as many lines as they need (the sheet's height follows
// its width). Texts given as keys or made texts are said in the new language
// when it changes while the sheet is open.
class ProfileActionSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 56;
    static constexpr int kGap = 8;
    static constexpr int kMargin = 10;
    static constexpr int kRadius = 14;

    ProfileActionSheet(std::optional<i18n::LiveText> title, std::optional<i18n::LiveText> message,
                       QList<ProfileActionSheetItem> items, QWidget *parent = nullptr);

    // Shows it as a modal bottom sheet over a transparent background.
    static ProfileActionSheet *show(QWidget *context, std::optional<i18n::LiveText> title, std::optional<i18n::LiveText> message,
                                    QList<ProfileActionSheetItem> items);

    const QList<ProfileActionSheetItem> &items() const { return _items; }
    const std::optional<i18n::LiveText> &title() const { return _title; }
    const std::optional<i18n::LiveText> &message() const { return _message; }
    // The label of the second card, in the language of the moment.
    static QString cancelLabel();
    bool hasHeader() const { return _title || _message; }
    int headerHeight() const;
    QRect itemRect(int index) const;
    QRect cancelRect() const;
    // The y positions of the dividers of the first card, top to bottom.
    QList<int> dividerPositions() const;
    // Runs item `index` as a tap does; -1 taps "取消".
    void tapItem(int index);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect firstCard() const;
    int headerHeightFor(int width) const;
    // The header's title and message areas at the sheet's width (empty when absent).
    QRect titleRect() const;
    QRect messageRect() const;
    std::optional<i18n::LiveText> _title;
    std::optional<i18n::LiveText> _message;
    QList<ProfileActionSheetItem> _items;
};

} // namespace lirune
