/*
 * Passes each request for a web view to a function looked up in a shared module, and keeps the
 * outcome of that one lookup, good or bad, for the life of the process.
 */
#include "module_web_view_factory.h"

#include "core/utils/app_module.h"
#include "web_view_module.h"

namespace lirune::linux_platform {
namespace {

struct WebModule {
    LiruneWebCreateViewFn create = nullptr; // its views live in the module, which stays loaded
    QString error;
};

const WebModule &loadWebModule(const QString &path) {
    static WebModule module;
    // Marks the attempt, not its success: a failed load is not tried again, and a later call with
    // another path still gets the first outcome.
    static bool tried = false;
    if (tried) return module;
    tried = true;
    QString why;
    module.create = reinterpret_cast<LiruneWebCreateViewFn>(loadModuleSymbol(path, LIRUNE_WEB_CREATE_VIEW_SYMBOL, &why));
    if (!module.create) module.error = QStringLiteral("web view module unavailable: ") + why;
    return module;
}

} // namespace

ModuleWebViewFactory::ModuleWebViewFactory(QString modulePath) : _modulePath(std::move(modulePath)) {}

std::unique_ptr<platform::WebView> ModuleWebViewFactory::create(QWidget *parent, platform::WebViewEvents events,
                                                                QString *error) {
    const QString path =
        _modulePath.isEmpty() ? appModuleDirectory() + QStringLiteral("/libLiruneWeb.so") : _modulePath;
    const WebModule &module = loadWebModule(path);
    if (!module.create) {
        if (error) *error = module.error;
        return nullptr;
    }
    // The module returns a raw pointer, and its ownership passes to the caller here.
    return std::unique_ptr<platform::WebView>(module.create(parent, &events, error));
}

} // namespace lirune::linux_platform
