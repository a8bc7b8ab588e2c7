#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace lirune {

// SCAFFOLDING: a one-line text field with a send button in the bottom area of
// the conversation screen, until the composer (input bar, emoji panel,
// attachments, reply and edit rows) replaces it. Return or the button
// submits the text as it stands.
class ChatComposerStandIn final : public QWidget {
public:
    explicit ChatComposerStandIn(QWidget *parent = nullptr);
    void setDark(bool dark);
    QLineEdit *field() const { return _field; }

    std::function<void(const QString &text)> onSubmit;
    std::function<void(int length)> onTextLengthChanged;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();
    QLineEdit *_field = nullptr;
    QToolButton *_send = nullptr;
    bool _dark = false;
};

} // namespace lirune
