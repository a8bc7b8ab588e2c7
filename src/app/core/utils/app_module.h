#pragma once

#include <QFunctionPointer>
#include <QString>

namespace lirune {

// Loads a module that lives next to libApp.so (libLiruneVideo.so, ...) and
// resolves one entry point of it; nullptr with the reason in *error when the
// module or the entry point is missing. The module stays loaded.
QFunctionPointer loadAppModuleSymbol(const QString &fileName, const char *symbol, QString *error);

} // namespace lirune
