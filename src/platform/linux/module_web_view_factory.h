#pragma once

#include "core/platform/web_view.h"

namespace lirune::linux_platform {

// Web views from the web view module (libLiruneWeb.so, QtWebEngine), loaded
// on the first create(). A missing module or engine is reported by create().
class ModuleWebViewFactory final : public platform::WebViewFactory {
public:
    // modulePath empty: libLiruneWeb.so in the application's library folder.
    explicit ModuleWebViewFactory(QString modulePath = {});
    std::unique_ptr<platform::WebView> create(QWidget *parent, platform::WebViewEvents events,
                                              QString *error) override;

private:
    QString _modulePath;
};

} // namespace lirune::linux_platform
