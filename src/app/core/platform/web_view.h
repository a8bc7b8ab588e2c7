#pragma once

#include "core/platform/platform_plugin.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace lirune::platform {

// What an embedded web view reports, on the event loop.
struct WebViewEvents {
    std::function<void(const QUrl &)> pageStarted;
    std::function<void(int percent)> progress; // 0..100
    std::function<void(const QUrl &)> pageFinished;
    std::function<void(const QString &description)> error;
    // Asked for every top-level navigation; false blocks it.
    std::function<bool(const QUrl &)> allowNavigation;
    // CA certificates trusted besides the system's (the backend's own CA). A
    // page whose certificate the engine doesn't trust loads only when its
    // chain verifies against one of these for the page's host.
    QList<QSslCertificate> extraTrustedCas;
};

// One embedded web page.
class WebView {
public:
    virtual ~WebView() = default;
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0; // GET, no extra headers
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QString title() const = 0;
};

// Makes web views. On Linux the engine lives in a module of its own, loaded
// on the first create(); without it create() answers null with a reason.
class WebViewFactory : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "web_view";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::WebView; }

    virtual std::unique_ptr<WebView> create(QWidget *parent, WebViewEvents events, QString *error) = 0;
};

} // namespace lirune::platform
