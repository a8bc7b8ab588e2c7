#include "module_web_view_factory.h"

#include "core/utils/app_module.h"
#include "web_view_module.h"

#include <QLibrary>

namespace lirune::linux_platform {
namespace {

struct WebModule {
    QLibrary *library = nullptr; // kept loaded for the process: its views live in it
    LiruneWebCreateViewFn create = nullptr;
    QString error;
};

const WebModule &loadWebModule(const QString &path) {
    static WebModule module;
    static bool tried = false;
    if (tried) return module;
    tried = true;
    auto *lib = new QLibrary(path);
    module.library = lib;
    if (!lib->load()) {
        module.error = QStringLiteral("web view module unavailable: ") + lib->errorString();
        return module;
    }
    module.create = reinterpret_cast<LiruneWebCreateViewFn>(lib->resolve(LIRUNE_WEB_CREATE_VIEW_SYMBOL));
    if (!module.create) module.error = QStringLiteral("web view module unavailable: entry point missing");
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
    return std::unique_ptr<platform::WebView>(module.create(parent, &events, error));
}

} // namespace lirune::linux_platform
