#pragma once

#include "core/platform/file_dialogs.h"

namespace lirune::linux_platform {

// Open dialogs through QFileDialog (the desktop portal where one runs).
class QtFileDialogs final : public platform::FileDialogs {
public:
    QCoro::Task<QList<platform::ChosenFile>> openFiles(QWidget *context, QStringList extensions) override;
};

} // namespace lirune::linux_platform
