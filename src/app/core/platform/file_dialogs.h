#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

class QWidget;

namespace lirune::platform {

// One file the user chose in an open dialog.
struct ChosenFile {
    QString path;
    QString name;
    qint64 size = 0; // bytes
};

// The desktop's file dialogs.
class FileDialogs : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "file_dialogs";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::FileDialogs; }

    // An open dialog that takes several existing files. `extensions` (lower
    // case, without the dot) limits what can be chosen; empty allows any file.
    // Answers the chosen files in order; empty when cancelled. The dialog does
    // not block the window's event loop.
    virtual QCoro::Task<QList<ChosenFile>> openFiles(QWidget *context, QStringList extensions) = 0;
    // A save dialog titled `title` that proposes `proposedName` (a plain
    // file name) and takes any file type. Choosing a file that exists asks
    // the user before it is replaced. Answers the chosen path; nothing when
    // cancelled. Does not block the window's event loop.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget *context, QString title, QString proposedName) = 0;
    // A dialog titled `title` that chooses one existing folder. Answers its
    // absolute path; nothing when cancelled. Does not block the window's
    // event loop.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QWidget *context, QString title) = 0;
};

} // namespace lirune::platform
