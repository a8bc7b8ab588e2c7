#pragma once

#include "core/async/lifetime.h"
#include "core/ui/animation.h"

#include <QUrl>
#include <QWidget>
#include <memory>

namespace lirune {

namespace platform {
class WebView;
}
class IconButton;

// The in-app browser: a sheet over the window with a web view, an address
// header (lock for https, domain, spinner), a progress line, a bottom bar
// (back, forward, copy link, reload, open outside) and a drag on the header
// that closes it. Only http and https pages load in it.
class InAppBrowser final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDragCloseOffset = 150;    // px
    static constexpr double kDragCloseVelocity = 500;  // px/s downwards
    static constexpr double kMaxDragOffset = 400;
    static constexpr qint64 kSpringBackMs = 200;
    static constexpr qint64 kSlideInMs = 200;       // up from the bottom edge, ease-out cubic
    static constexpr double kScaleDistance = 2000;  // the sheet shrinks by drag offset / this
    static constexpr double kMinSheetScale = 0.95;

    // Shows the browser for `url` ("https://" put in front when it has no
    // http(s) scheme) over the window of `context`. Without a web view (the
    // module or its engine missing) the link opens in the desktop's browser
    // and null is answered.
    static InAppBrowser *open(QWidget *context, const QString &url);

    // The address pill's text: the host without a leading "www."; the whole
    // text when it is no URL with a host.
    static QString _getDomain(const QString &url);
    // Top-level navigations the page may make: http and https (and the blank page).
    static bool allowsNavigation(const QUrl &url);
    // Where a drag ends: closes when far enough down or flicked.
    static bool dragEndCloses(double offset, double velocity);
    // How large the sheet is drawn while dragged down by `offset`.
    static double sheetScale(double offset);

    ~InAppBrowser() override;

    QString currentUrl() const { return _currentUrl; }
    QString pageTitle() const { return _pageTitle; }
    bool isLoading() const { return _loading; }
    double progress() const { return _progress; }
    bool isSecure() const { return _secure; }
    double dragOffset() const { return _dragOffset; }
    platform::WebView *webView() const { return _view.get(); }

    void _onVerticalDragStart();
    void _onVerticalDragUpdate(double dy);
    void _onVerticalDragEnd(double velocity);
    void _showMoreOptions();
    void copyLink();
    void closeBrowser();

Q_SIGNALS:
    void pageFinished();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InAppBrowser(const QString &url, QWidget *host);
    bool _initWebView();
    void _updateNavigationState();
    void _buildBrowserHeader();
    void _buildBrowserBottomBar();
    void _setCurrentUrl(const QString &url);
    void place();

    QString _startUrl;
    QString _currentUrl;
    QString _pageTitle;
    bool _loading = true;
    double _progress = 0;
    bool _secure = false;
    bool _canGoBack = false;
    bool _canGoForward = false;
    double _dragOffset = 0;
    bool _dragging = false;
    double _springFrom = 0;
    ui::Animator _spring;
    ui::Animator _slideIn;

    QWidget *_sheet = nullptr;
    QWidget *_header = nullptr;
    QWidget *_progressLine = nullptr;
    QWidget *_pill = nullptr;
    QWidget *_bottomBar = nullptr;
    IconButton *_backButton = nullptr;
    IconButton *_forwardButton = nullptr;
    std::unique_ptr<platform::WebView> _view;
    struct HeaderDrag;
    std::unique_ptr<HeaderDrag> _headerDrag;
    Lifetime _lifetime;
};

} // namespace lirune
