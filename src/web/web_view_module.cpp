#include "web_view_module.h"

#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace {

// Chromium runs without its sandbox only as root (where it cannot start one),
// and then, as on a build machine, without the GPU.
void prepareEngineEnvironment() {
    static bool done = false;
    if (done) return;
    done = true;
    if (geteuid() != 0) return;
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
        flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

// Top-level navigations are asked of the browser; every permission a page
// asks for (camera, microphone, location, notifications) is refused.
class GuardedPage final : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile *profile, const lirune::platform::WebViewEvents &events, QObject *parent)
        : QWebEnginePage(profile, parent), _events(events) {
        QObject::connect(this, &QWebEnginePage::featurePermissionRequested, this,
                         [this](const QUrl &origin, Feature feature) {
                             setFeaturePermission(origin, feature, PermissionDeniedByUser);
                         });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return true;
        return !_events.allowNavigation || _events.allowNavigation(url);
    }

private:
    const lirune::platform::WebViewEvents &_events;
};

class EngineWebView final : public lirune::platform::WebView {
public:
    EngineWebView(QWidget *parent, const lirune::platform::WebViewEvents &events) : _events(events) {
        _view = new QWebEngineView(parent);
        // Off the record: no cookies or storage outlive the browser. The
        // profile outlives the page, which the view owns.
        _profile = new QWebEngineProfile();
        QWebEngineSettings *s = _profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        auto *page = new GuardedPage(_profile, _events, _view);
        page->setBackgroundColor(Qt::white);
        _view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadStarted, _view, [this] {
            if (_events.pageStarted) _events.pageStarted(_view->page()->requestedUrl());
        });
        QObject::connect(page, &QWebEnginePage::loadProgress, _view, [this](int percent) {
            if (_events.progress) _events.progress(percent);
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, _view, [this](bool ok) {
            if (!ok && _events.error) _events.error(QStringLiteral("page failed to load: ") + _view->url().toString());
            if (_events.pageFinished) _events.pageFinished(_view->url());
        });
    }
    ~EngineWebView() override {
        delete _view.data();
        delete _profile;
    }

    QWidget *widget() override { return _view; }
    void load(const QUrl &url) override { _view->load(url); }
    void reload() override { _view->reload(); }
    void goBack() override { _view->back(); }
    void goForward() override { _view->forward(); }
    bool canGoBack() const override { return _view->history()->canGoBack(); }
    bool canGoForward() const override { return _view->history()->canGoForward(); }
    QString title() const override { return _view->title(); }

private:
    lirune::platform::WebViewEvents _events;
    QPointer<QWebEngineView> _view;
    QWebEngineProfile *_profile = nullptr;
};

} // namespace

extern "C" __attribute__((visibility("default"))) lirune::platform::WebView *
liruneWebCreateView(QWidget *parent, const lirune::platform::WebViewEvents *events, QString *error) {
    try {
        prepareEngineEnvironment();
        return new EngineWebView(parent, *events);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}
