#pragma once

#include <QFunctionPointer>
#include <QString>

namespace lirune::linux_platform {

// The folder of libApp.so, where the modules loaded on first use (voice
// encoder, video decoder, web view) are installed; empty while the process
// has not loaded the application library.
QString appModuleDirectory();

// Loads the module `fileName` from that folder by its absolute name (the
// dynamic loader searches no path) and resolves `symbol`; nullptr with the
// reason in *error when either is missing. A module stays loaded.
QFunctionPointer loadAppModuleEntry(const QString &fileName, const char *symbol, QString *error);

} // namespace lirune::linux_platform
