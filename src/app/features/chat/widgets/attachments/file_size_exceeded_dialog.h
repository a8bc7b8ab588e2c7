#pragma once

#include <QString>

class QWidget;

namespace lirune {

// The card that says a picked file is over its size limit: an orange warning
// mark, kind + "过大", the size against the limit in MB, a hint, and
// "我知道了" to close it. Each call stacks one more dialog on the window.
class FileSizeExceededDialog {
public:
    // The card's content (object names: sizeDialogTitle, sizeDialogLine,
    // sizeDialogHint, sizeDialogOk).
    static QWidget *build(qint64 sizeBytes, qint64 limitBytes, const QString &kind);
    static void show(QWidget *context, qint64 sizeBytes, qint64 limitBytes, const QString &kind);
};

} // namespace lirune
