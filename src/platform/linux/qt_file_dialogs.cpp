#include "qt_file_dialogs.h"

#include "core/async/shared_future.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace lirune::linux_platform {

QCoro::Task<QList<platform::ChosenFile>> QtFileDialogs::openFiles(QWidget *context, QStringList extensions) {
    auto answer = std::make_shared<Completer<QList<platform::ChosenFile>>>();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (!extensions.isEmpty()) {
        // Both spellings: the dialog's patterns are case sensitive here.
        QStringList patterns;
        for (const QString &e : extensions) patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) {
        QList<platform::ChosenFile> chosen;
        if (code == QDialog::Accepted) {
            for (const QString &path : dialog->selectedFiles()) {
                const QFileInfo info(path);
                if (info.isFile()) chosen.append({info.absoluteFilePath(), info.fileName(), info.size()});
            }
        }
        if (!answer->isCompleted()) answer->complete(std::move(chosen));
    });
    // Closed with its window: a cancel.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (!answer->isCompleted()) answer->complete({});
    });
    dialog->open();
    const auto future = answer->future();
    co_return co_await future;
}

} // namespace lirune::linux_platform
