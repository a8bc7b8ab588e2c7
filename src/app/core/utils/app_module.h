#pragma once

// Modules loaded on first use (voice encoder, video decoder, QR reader, web
// view) are installed next to libApp.so. Header-only: the platform plug-ins,
// which do not link App, find them by the same rule.

#include <QFileInfo>
#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <dlfcn.h>
#include <link.h>

namespace lirune {

// The folder of libApp.so; empty while the process has not loaded it. (The
// shell loads it by its absolute path; asking for it by its soname finds that
// copy without loading anything.)
inline QString appModuleDirectory() {
    void *app = dlopen("libApp.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!app) return {};
    QString dir;
    link_map *map = nullptr;
    if (dlinfo(app, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        dir = QFileInfo(QString::fromLocal8Bit(map->l_name)).absolutePath();
    dlclose(app);
    return dir;
}

// Loads the module `fileName` from that folder by its absolute name (the
// dynamic loader searches no path) and resolves `symbol`; nullptr with the
// reason in *error when either is missing. A module stays loaded for the rest
// of the process: a QLibrary that goes without unload() leaves its library in
// memory, so no handle needs to be kept.
inline QFunctionPointer loadAppModuleSymbol(const QString &fileName, const char *symbol, QString *error) {
    const QString dir = appModuleDirectory();
    if (dir.isEmpty()) {
        if (error) *error = QStringLiteral("cannot locate the application library");
        return nullptr;
    }
    QLibrary lib(dir + QLatin1Char('/') + fileName);
    if (!lib.load()) {
        if (error) *error = lib.errorString();
        return nullptr;
    }
    const QFunctionPointer fn = lib.resolve(symbol);
    if (!fn && error) *error = QStringLiteral("entry point missing");
    return fn;
}

} // namespace lirune
