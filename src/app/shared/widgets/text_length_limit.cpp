#include "shared/widgets/text_length_limit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>

namespace lirune {
namespace {

// The edit as one replaced span: the common head and tail of both texts.
struct TextEditSpan {
    qsizetype head = 0;
    qsizetype tail = 0;
};

TextEditSpan textEditSpan(const QString &before, const QString &after) {
    TextEditSpan s;
    const qsizetype most = std::min(before.size(), after.size());
    while (s.head < most && before[s.head] == after[s.head]) ++s.head;
    // A head that ends inside a pair would split it: the pair counts as changed.
    if (s.head > 0 && QChar::isHighSurrogate(after[s.head - 1].unicode())) --s.head;
    while (s.tail < most - s.head && before[before.size() - 1 - s.tail] == after[after.size() - 1 - s.tail]) ++s.tail;
    if (s.tail > 0 && QChar::isLowSurrogate(after[after.size() - s.tail].unicode())) --s.tail;
    return s;
}

} // namespace

QString TextLengthLimit::limited(const QString &before, const QString &after, int limit) {
    if (after.size() <= limit) return after;
    const TextEditSpan s = textEditSpan(before, after);
    const QString inserted = after.mid(s.head, after.size() - s.head - s.tail);
    qsizetype room = std::max<qsizetype>(0, limit - s.head - s.tail);
    room = std::min(room, inserted.size());
    if (room > 0 && QChar::isHighSurrogate(inserted[room - 1].unicode())) --room;
    QString kept = after.left(s.head) + inserted.left(room) + after.right(s.tail);
    // Text that was over the limit before the edit (set from code) is cut at its end.
    if (kept.size() > limit) {
        qsizetype end = limit;
        if (end > 0 && QChar::isHighSurrogate(kept[end - 1].unicode())) --end;
        kept.truncate(end);
    }
    return kept;
}

TextLengthLimit *TextLengthLimit::attach(QPlainTextEdit *field, int limit) { return new TextLengthLimit(field, limit); }

TextLengthLimit::TextLengthLimit(QPlainTextEdit *field, int limit)
    : QObject(field), _field(field), _limit(limit), _accepted(field->toPlainText()) {
    // Connected ahead of the field's other listeners, which then see the kept text only.
    connect(field, &QPlainTextEdit::textChanged, this, [this] { onChanged(); });
    if (_accepted.size() > _limit) onChanged();
}

void TextLengthLimit::onChanged() {
    const QString now = _field->toPlainText();
    if (now.size() <= _limit) {
        _accepted = now;
        return;
    }
    const QString kept = limited(_accepted, now, _limit);
    _accepted = kept;
    // One edit of the document from what it holds to what is kept (the undo
    // history stays whole); the caret ends after the part of the insert kept.
    const TextEditSpan s = textEditSpan(now, kept);
    QSignalBlocker block(_field); // the listeners after this one see the kept text in this same signal
    QTextCursor cursor(_field->document());
    cursor.setPosition(int(s.head));
    cursor.setPosition(int(now.size() - s.tail), QTextCursor::KeepAnchor);
    cursor.insertText(kept.mid(s.head, kept.size() - s.head - s.tail));
    _field->setTextCursor(cursor);
}

} // namespace lirune
