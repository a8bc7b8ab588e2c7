#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace lirune {

// Holds a plain-text field to at most `limit` UTF-16 units (as the field's
// counters count): what an edit would add beyond the limit is refused, the
// rest of the text and the caret stay as they were. A paste keeps what fits,
// never half of a surrogate pair. Text set from code is cut the same way.
class TextLengthLimit final : public QObject {
public:
    // Watches `field` for as long as it lives (the limit is its child).
    static TextLengthLimit *attach(QPlainTextEdit *field, int limit);

    // What an edit from `before` to `after` keeps: the inserted part cut so
    // that the whole stays within `limit`, without splitting a pair.
    static QString limited(const QString &before, const QString &after, int limit);

private:
    TextLengthLimit(QPlainTextEdit *field, int limit);
    void onChanged();

    QPlainTextEdit *_field;
    int _limit;
    QString _accepted;
};

} // namespace lirune
