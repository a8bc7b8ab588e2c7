#include "features/chat/widgets/composer/composer_text_edit.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/utils/chat_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace lirune {

ComposerTextEdit::ComposerTextEdit(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("chatInputField"));
    setFont(theme::appFont(kFontPx));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    chat_texts::follow(this, [this] { setPlaceholderText(chat_texts::text(u"chat_input_placeholder")); });
    setDark(theme::AppTheme::isDark());
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                     [this](const QSizeF &) { refit(); });
    refit();
}

void ComposerTextEdit::setDark(bool dark) {
    // Set in full: the application's style for text fields (padding, a larger
    // font, a fill) must not reach the composer's field.
    setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;border-radius:0;padding:0;"
                                 "font-size:%1px;color:%2;}")
                      .arg(kFontPx)
                      .arg(dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000")));
}

bool ComposerTextEdit::hasPreedit() const {
    if (_preedit) return true;
    const QTextLayout *layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

int ComposerTextEdit::visibleLines() const {
    // The plain-text layout measures the document in wrapped lines.
    const int lines = int(document()->documentLayout()->documentSize().height());
    return std::clamp(lines, 1, kMaxLines);
}

int ComposerTextEdit::heightForLines(int lines) const {
    const int margin = int(document()->documentMargin());
    return lines * fontMetrics().lineSpacing() + 2 * margin + contentsMargins().top() + contentsMargins().bottom() + 2;
}

void ComposerTextEdit::refit() {
    const int h = heightForLines(visibleLines());
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize ComposerTextEdit::sizeHint() const { return {200, heightForLines(visibleLines())}; }
QSize ComposerTextEdit::minimumSizeHint() const { return {40, heightForLines(1)}; }

void ComposerTextEdit::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        if (hasPreedit()) return; // the input method's key, not a send
        if (onSubmitted) onSubmitted(toPlainText());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextEdit::inputMethodEvent(QInputMethodEvent *event) {
    QPlainTextEdit::inputMethodEvent(event);
    _preedit = !event->preeditString().isEmpty();
}

void ComposerTextEdit::mousePressEvent(QMouseEvent *event) {
    QPlainTextEdit::mousePressEvent(event);
    if (onTapped) onTapped();
}

} // namespace lirune
