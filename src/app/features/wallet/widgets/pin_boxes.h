#pragma once

#include <QWidget>

namespace lirune {

// Six boxes for the digits of a pay password. A typed digit shows as a dot;
// the digits themselves are never drawn. Either the box of the next digit is
// highlighted (the pay sheet) or every filled one (the set-password page);
// with the error flag every border is red. `offset` moves the row sideways
// (the shake after a wrong password).
class PinBoxes final : public QWidget {
public:
    enum class Highlight { next, filled };
    static constexpr int kLength = 6;

    explicit PinBoxes(Highlight highlight, QWidget *parent = nullptr);

    void setFilled(int count);
    int filled() const { return _filled; }
    void setError(bool error);
    bool hasError() const { return _error; }
    void setOffset(double dx);
    double offset() const { return _offset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Highlight _highlight;
    int _filled = 0;
    bool _error = false;
    double _offset = 0;
};

} // namespace lirune
