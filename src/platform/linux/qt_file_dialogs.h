#pragma once

#include "core/platform/file_dialogs.h"

namespace lirune::linux_platform {

// Open and save dialogs through QFileDialog (the desktop portal where one
// runs).
class QtFileDialogs final : public platform::FileDialogs {
public:
    QCoro::Task<QList<platform::ChosenFile>> openFiles(QWidget *context, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *context, QString title, QString proposedName) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget *context, QString title) override;
};

} // namespace lirune::linux_platform
