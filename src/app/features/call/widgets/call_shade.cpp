#include "features/call/widgets/call_shade.h"

#include <QLinearGradient>
#include <QPainter>

namespace lirune {

CallShade::CallShade(Edge edge, QWidget *parent) : QWidget(parent), _edge(edge) {}

void CallShade::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    const bool top = _edge == Edge::top;
    g.setColorAt(top ? 0 : 1, QColor(0, 0, 0, kDarkestAlpha));
    g.setColorAt(top ? 1 : 0, QColor(0, 0, 0, 0));
    p.fillRect(rect(), g);
}

} // namespace lirune
