#pragma once

#include <QWidget>

namespace lirune {

// A dark gradient behind the strips laid over a call's video: darkest at the
// outer edge (the top or the bottom), clear towards the middle.
class CallShade final : public QWidget {
public:
    enum class Edge { top, bottom };
    CallShade(Edge edge, QWidget *parent);

    static constexpr int kDarkestAlpha = 170;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Edge _edge;
};

} // namespace lirune
