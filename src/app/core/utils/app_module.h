#pragma once

// Modules loaded on first use (voice encoder, video decoder, QR reader, web
// view) are installed next to libApp.so. Header-only: the platform plug-ins,
// which do not link App, find them by the same rule.

#include <QFile>
#include <QFileInfo>
#include <QFunctionPointer>
#include <QString>
#include <dlfcn.h>
#include <gmodule.h>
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

// Loads the module at the absolute `path` and resolves `symbol`; nullptr with
// the reason in *error when either is missing. The module stays loaded for
// the rest of the process.
//
// Loaded through GModule, not dlopen: GStreamer loads its plug-ins on its
// own threads under GModule's lock and then takes the dynamic loader's lock,
// while a library among a module's dependencies (libsoup) opens GModule from
// its constructor, under the loader's lock. A plain dlopen here would take the
// two locks the other way round, and a sound starting while a call's engine
// is loaded would hang both threads for good. GModule's lock is recursive, so
// this thread takes it again in that constructor.
inline QFunctionPointer loadModuleSymbol(const QString &path, const char *symbol, QString *error) {
    GModule *module = g_module_open(QFile::encodeName(path).constData(), G_MODULE_BIND_LAZY);
    if (!module) {
        if (error) *error = QString::fromUtf8(g_module_error());
        return nullptr;
    }
    g_module_make_resident(module);
    gpointer fn = nullptr;
    if (!g_module_symbol(module, symbol, &fn) || !fn) {
        if (error) *error = QStringLiteral("entry point missing");
        return nullptr;
    }
    return reinterpret_cast<QFunctionPointer>(fn);
}

// Loads the module `fileName` from that folder by its absolute name (the
// dynamic loader searches no path) and resolves `symbol`, as loadModuleSymbol.
inline QFunctionPointer loadAppModuleSymbol(const QString &fileName, const char *symbol, QString *error) {
    const QString dir = appModuleDirectory();
    if (dir.isEmpty()) {
        if (error) *error = QStringLiteral("cannot locate the application library");
        return nullptr;
    }
    return loadModuleSymbol(dir + QLatin1Char('/') + fileName, symbol, error);
}

} // namespace lirune
