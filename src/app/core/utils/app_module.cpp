#include "core/utils/app_module.h"

#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

namespace lirune {

QFunctionPointer loadAppModuleSymbol(const QString &fileName, const char *symbol, QString *error) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&loadAppModuleSymbol), &info) || !info.dli_fname) {
        if (error) *error = QStringLiteral("cannot locate the application library");
        return nullptr;
    }
    const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    auto *lib = new QLibrary(dir + QLatin1Char('/') + fileName);
    if (!lib->load()) {
        if (error) *error = lib->errorString();
        delete lib;
        return nullptr;
    }
    const QFunctionPointer fn = lib->resolve(symbol);
    if (!fn && error) *error = QStringLiteral("entry point missing");
    return fn;
}

} // namespace lirune
