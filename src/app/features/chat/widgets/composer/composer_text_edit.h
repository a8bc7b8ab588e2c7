#pragma once

#include <QPlainTextEdit>
#include <functional>

namespace lirune {

// The composer's text field: one line when empty, growing to five lines,
// then scrolling. Return submits the text unless an input method still holds
// uncommitted (pre-edit) text: then the key belongs to the input method, and
// the commit that follows is never a send. Shift+Return starts a new line.
class ComposerTextEdit final : public QPlainTextEdit {
public:
    static constexpr int kMaxLines = 5;
    static constexpr int kFontPx = 16;

    explicit ComposerTextEdit(QWidget *parent = nullptr);

    std::function<void(const QString &text)> onSubmitted;
    std::function<void()> onTapped;

    void setDark(bool dark);
    // An input method holds text that is not committed yet.
    bool hasPreedit() const;
    // Lines shown without scrolling: 1 … 5.
    int visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int heightForLines(int lines) const;
    void refit();
    bool _preedit = false;
};

} // namespace lirune
