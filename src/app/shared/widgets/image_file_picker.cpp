/*
 * Turns the two endings of a file dialog, a chosen file or a closed dialog, into one future that
 * is completed once. A function installed for tests is asked first and replaces the dialog
 * entirely.
 */
#include "shared/widgets/image_file_picker.h"

#include "core/i18n/current_texts.h"
#include <QFileDialog>
#include <QStandardPaths>

namespace lirune {
namespace {
ImageFilePicker::Picker &overridePicker() {
    static ImageFilePicker::Picker picker;
    return picker;
}
} // namespace

void ImageFilePicker::setPickerForTests(Picker picker) { overridePicker() = std::move(picker); }

SharedFuture<std::optional<QString>> ImageFilePicker::pickImage(QWidget *context) {
    if (overridePicker()) return overridePicker()(context);
    auto completer = std::make_shared<Completer<std::optional<QString>>>();
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    // Cancelling depends on this: closing deletes the dialog, and its destruction is what gives
    // the empty answer below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(i18n::currentTexts().get(u"images") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.heif)"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [completer](const QString &file) {
        if (!completer->isCompleted()) completer->complete(file.isEmpty() ? std::nullopt : std::optional<QString>(file));
    });
    // After a choice the completer is already completed, so the destruction that follows it
    // changes nothing.
    QObject::connect(dialog, &QObject::destroyed, [completer] {
        if (!completer->isCompleted()) completer->complete(std::nullopt);
    });
    dialog->open();
    return completer->future();
}

} // namespace lirune
