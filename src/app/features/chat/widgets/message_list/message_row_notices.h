#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QTextLayout;

namespace lirune {

// The pieces of the message list that are not bubbles: the day divider, the
// centred pill of system and recall notices (with the "重新编辑" link), and
// the check circle of selectable rows.
class MessageRowNotices {
public:
    static constexpr double kDividerHeight = 40; // the pill and the space around it
    static constexpr double kCheckSize = 24;
    static constexpr double kCheckSlot = 40;     // what a selectable row gives the check circle

    static void paintDivider(QPainter &painter, const QRectF &area, const QString &text, bool dark);

    struct Notice {
        std::shared_ptr<QTextLayout> text;
        QString link;  // drawn after the text in the accent colour; empty: none
        QRectF pill;   // in the notice's coordinates
        QRectF linkRect;
        QPointF textOrigin;
        double height = 0;
    };
    static Notice layoutNotice(const QString &text, const QString &link, double width);
    static void paintNotice(QPainter &painter, const QPointF &origin, const Notice &notice, bool dark);

    // The check circle of a selectable row; `selected` runs 0 → 1 while it fills.
    static void paintCheck(QPainter &painter, const QPointF &center, double selected, bool dark);
    static QColor selectionTint(bool dark);
};

} // namespace lirune
