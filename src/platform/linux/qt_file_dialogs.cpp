/*
 * Shows file dialogs without blocking and turns each outcome into the result of an awaiting
 * coroutine. The methods share one path: make a dialog that deletes itself on close, give a shared
 * completer to two handlers, open the dialog and await the answer. The finished handler answers
 * with the checked choice, and the destroyed handler answers as a cancel if the dialog goes
 * without finishing. The first to run settles the answer; isCompleted() keeps the other from
 * completing it again.
 */
#include "qt_file_dialogs.h"

#include "core/async/shared_future.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace lirune::linux_platform {

QCoro::Task<QList<platform::ChosenFile>> QtFileDialogs::openFiles(QWidget *context, QStringList extensions) {
    // Shared because the handlers hold it too, and they belong to the dialog, not to this
    // coroutine.
    auto answer = std::make_shared<Completer<QList<platform::ChosenFile>>>();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (!extensions.isEmpty()) {
        // Both spellings: the dialog's patterns are case sensitive here.
        QStringList patterns;
        // Extensions come without the dot: "png" gives "*.png *.PNG". A mixed spelling such as
        // "photo.Png" matches neither.
        for (const QString &e : extensions) patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) {
        QList<platform::ChosenFile> chosen;
        if (code == QDialog::Accepted) {
            for (const QString &path : dialog->selectedFiles()) {
                const QFileInfo info(path);
                // Folders and files that have vanished are left out, so an accepted dialog can
                // still give an empty list, which looks the same as a cancel.
                if (info.isFile()) chosen.append({info.absoluteFilePath(), info.fileName(), info.size()});
            }
        }
        if (!answer->isCompleted()) answer->complete(std::move(chosen));
    });
    // Closed with its window: a cancel.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (!answer->isCompleted()) answer->complete({});
    });
    // Returns at once; the outcome arrives through the signals connected above, so they must be in
    // place first.
    dialog->open();
    const auto future = answer->future();
    co_return co_await future;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget *context, QString title, QString proposedName) {
    auto answer = std::make_shared<Completer<std::optional<QString>>>();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Replacing a file the user picked is asked first (the dialog's default,
    // spelled out so that it stays).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // A plain name only: a name with folder parts would move the dialog.
    dialog->selectFile(QFileInfo(proposedName).fileName());
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) {
        std::optional<QString> chosen;
        const QStringList files = dialog->selectedFiles();
        // The path is not checked for existence, since a new file is the usual case. A cancel
        // leaves chosen empty.
        if (code == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) chosen = files.first();
        if (!answer->isCompleted()) answer->complete(std::move(chosen));
    });
    // Uses only the completer: when destroyed is emitted, the QFileDialog part of the object is
    // already gone.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (!answer->isCompleted()) answer->complete(std::nullopt);
    });
    dialog->open();
    const auto future = answer->future();
    co_return co_await future;
}

// An empty answer means either a cancel or an accepted path that is not an existing folder.
QCoro::Task<std::optional<QString>> QtFileDialogs::chooseFolder(QWidget *context, QString title) {
    auto answer = std::make_shared<Completer<std::optional<QString>>>();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int code) {
        std::optional<QString> chosen;
        const QStringList folders = dialog->selectedFiles();
        // Checked again here because the folder may have been removed, or a name typed that is no
        // folder.
        if (code == QDialog::Accepted && !folders.isEmpty() && QFileInfo(folders.first()).isDir())
            chosen = QFileInfo(folders.first()).absoluteFilePath();
        if (!answer->isCompleted()) answer->complete(std::move(chosen));
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (!answer->isCompleted()) answer->complete(std::nullopt);
    });
    dialog->open();
    const auto future = answer->future();
    co_return co_await future;
}

} // namespace lirune::linux_platform
