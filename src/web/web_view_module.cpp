#include "web_view_module.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QOpenGLContext>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <unistd.h>

// Qt's slot for the context every OpenGL context of the application shares
// with (exported by QtGui, without a public header).
QOpenGLContext *qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The engine draws its pages through contexts shared with one global
// context. Qt makes that context while the application starts when asked to
// before it exists, which would bring the OpenGL driver (software GL here: a
// second and some 50 MB) into every start of the client, browser or not. So
// it is made here, on the first opened link.
QOpenGLContext *g_webModuleShareContext = nullptr;
void prepareShareContext() {
    if (qt_gl_global_share_context()) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_webModuleShareContext = new QOpenGLContext;
    g_webModuleShareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_webModuleShareContext->create();
    qt_gl_set_global_share_context(g_webModuleShareContext);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete g_webModuleShareContext;
        g_webModuleShareContext = nullptr;
    });
}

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

X509 *webModuleToX509(const QSslCertificate &cert) {
    const QByteArray der = cert.toDer();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return der.isEmpty() ? nullptr : d2i_X509(nullptr, &p, long(der.size()));
}

// True when `chain` (leaf first) is a valid server chain for `host` issued
// under one of `cas`: signatures, validity dates, CA constraints, purpose and
// the host name or address are all checked.
bool webModuleChainVerifies(const QList<QSslCertificate> &chain, const QString &host,
                            const QList<QSslCertificate> &cas) {
    if (chain.isEmpty() || cas.isEmpty() || host.isEmpty()) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    std::unique_ptr<X509, decltype(&X509_free)> leaf(webModuleToX509(chain.first()), &X509_free);
    auto freeStack = [](STACK_OF(X509) *s) { sk_X509_pop_free(s, X509_free); };
    std::unique_ptr<STACK_OF(X509), decltype(freeStack)> intermediates(sk_X509_new_null(), freeStack);
    if (!store || !ctx || !leaf || !intermediates) return false;
    for (const QSslCertificate &ca : cas) {
        std::unique_ptr<X509, decltype(&X509_free)> x(webModuleToX509(ca), &X509_free);
        if (x) X509_STORE_add_cert(store.get(), x.get());
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (X509 *x = webModuleToX509(chain[i]); x && !sk_X509_push(intermediates.get(), x)) X509_free(x);
    }
    if (X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), intermediates.get()) != 1) return false;
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    const bool hostSet = QHostAddress(host).isNull()
                             ? X509_VERIFY_PARAM_set1_host(param, host.toLatin1().constData(), 0) == 1
                             : X509_VERIFY_PARAM_set1_ip_asc(param, host.toLatin1().constData()) == 1;
    return hostSet && X509_verify_cert(ctx.get()) == 1;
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
        // The engine trusts the system's CAs; beyond them only a chain issued
        // under the backend's own CA is accepted, for the host it names.
        // Every other certificate error refuses the page.
        QObject::connect(this, &QWebEnginePage::certificateError, this,
                         [this](const QWebEngineCertificateError &presented) {
                             QWebEngineCertificateError error = presented;
                             const QUrl url = error.url();
                             if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid
                                 && error.isOverridable()
                                 && webModuleChainVerifies(error.certificateChain(), url.host(QUrl::EncodeUnicode),
                                                           _events.extraTrustedCas)) {
                                 error.acceptCertificate();
                                 return;
                             }
                             error.rejectCertificate();
                             if (_events.error)
                                 _events.error(QStringLiteral("certificate refused for ") + url.host() +
                                               QStringLiteral(": ") + error.description());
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
        prepareShareContext();
        prepareEngineEnvironment();
        return new EngineWebView(parent, *events);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}
