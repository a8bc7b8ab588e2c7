#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPainter;

namespace lirune {

class IconButton;

// A rounded search box: a magnifier, a one-line field with its hint, and a
// clear button shown while the field holds text. The clear button empties
// the field (textChanged follows) and then tells onCleared.
class SearchInput final : public QWidget {
public:
    SearchInput(const QString &hint, int height, int radius, QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    IconButton *clearButton() const { return _clear; }
    QString text() const;
    void setText(const QString &text);
    std::function<void()> onCleared;
    // The box as it looks (its text or hint included), painted into `rect`
    // of another painter: for a page that shows it through a blurred bar.
    void paintAt(QPainter &p, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QLineEdit *_field = nullptr;
    IconButton *_clear = nullptr;
    int _radius;
};

} // namespace lirune
