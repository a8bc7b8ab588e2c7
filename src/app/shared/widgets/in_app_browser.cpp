/*
 * Shows a web page in a sheet that rises over the window, and falls back to the desktop's browser
 * when there is no overlay layer or no web view. open() completes and checks the address and
 * builds the widget, then _initWebView() puts the view into the sheet. The view's events set
 * address, loading and progress, which the pill and the progress line read back from the browser
 * when they paint. Slide-in, drag and spring-back all lead to place(), which computes the sheet's
 * geometry from them.
 */
#include "shared/widgets/in_app_browser.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/platform/file_opener.h"
#include "core/platform/platform_registry.h"
#include "core/platform/web_view.h"
#include "core/services/api/api_config.h"
#include "core/ui/app_toast.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "shared/widgets/icon_button.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

constexpr QRgb kBrowserAccent = 0xFF1E9AFE;
// Matches the header's layout: 12 px above, a 40 px button and 4 px below.
constexpr int kBrowserHeaderHeight = 56;
constexpr int kBrowserBottomBarHeight = 52;
constexpr int kBrowserCornerRadius = 16;

// Surrounding blanks are removed first; an address that begins with neither web scheme, such as a
// bare host name, gets https in front.
QString browserUrlWithScheme(const QString &url) {
    const QString t = url.trimmed();
    if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("https://") + t;
}

// A missing opener and a refused link both end in a log line; the caller is not told.
void browserOpenOutside(const QUrl &url) {
    auto *opener = platform::registry().get<platform::FileOpener>();
    if (!opener || !opener->openWebUrl(url)) LOG_LINE("WebView", QStringLiteral("The desktop's browser did not open the link"));
}

bool browserUrlIsSecure(const QString &url) { return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

// The address pill: lock for https, domain (elided), spinner while loading.
class BrowserAddressPill final : public QWidget {
public:
    explicit BrowserAddressPill(InAppBrowser *browser, QWidget *parent) : QWidget(parent), _browser(browser) {
        setObjectName(QStringLiteral("browserAddressPill"));
        setMinimumHeight(36);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Light or dark is read from the window colour's lightness, so the pill follows the
        // palette.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 13));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor text = palette().color(QPalette::WindowText);
        int x = 14;
        // While loading, 34 px stay free on the right: the arc starts 28 px from the edge, which
        // leaves 6 px between it and the text.
        const int right = width() - (_browser->isLoading() ? 34 : 14);
        if (_browser->isSecure()) {
            LineIcons::paint(p, LineIcon::lock, QRectF(x, (height() - 14) / 2.0, 14, 14), QColor(0xFF34C759));
            // The 14 px lock and a 6 px gap.
            x += 20;
        }
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(text);
        const QString domain = InAppBrowser::_getDomain(_browser->currentUrl());
        p.drawText(QRect(x, 0, std::max(0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(domain, Qt::ElideRight, std::max(0, right - x)));
        if (_browser->isLoading()) {
            // A quarter arc stands for the spinner; the progress line moves.
            p.setPen(QPen(QColor(kBrowserAccent), 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree. The arc grows from 90° to the full circle:
            // at half progress it is 225°, or 3600 units. The negative span below draws it
            // clockwise from the top.
            const int span = int(90 + 270 * _browser->progress()) * 16;
            p.drawArc(QRectF(width() - 28, (height() - 14) / 2.0, 14, 14), 90 * 16, -span);
        }
    }

private:
    InAppBrowser *_browser;
};

class BrowserProgressLine final : public QWidget {
public:
    explicit BrowserProgressLine(InAppBrowser *browser, QWidget *parent) : QWidget(parent), _browser(browser) {
        setFixedHeight(2);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // Only the painting stops when nothing loads; the 2 px height stays, so the page below
        // does not jump.
        if (!_browser->isLoading()) return;
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width() * _browser->progress(), height()), QColor(kBrowserAccent));
    }

private:
    InAppBrowser *_browser;
};

} // namespace

// The header's vertical drags move the sheet; the speed at release decides
// a flick (from the last two pointer events).
struct InAppBrowser::HeaderDrag {
    bool pressed = false;
    double lastY = 0;
    qint64 lastTime = 0;
    double velocity = 0;
};

// Returns the browser only when it is shown inside the window. A null result means either that the
// address was refused or that it was handed to the desktop's browser.
InAppBrowser *InAppBrowser::open(QWidget *context, const QString &url) {
    const QString target = browserUrlWithScheme(url);
    const QUrl parsed(target);
    // A refused address goes nowhere, not even to the desktop's browser.
    if (!parsed.isValid() || !allowsNavigation(parsed)) return nullptr;
    ui::OverlayHost *host = context ? ui::OverlayHost::of(context) : nullptr;
    if (host) {
        auto *browser = new InAppBrowser(target, host->widget());
        // Tried before the widget enters the overlay, so a failure leaves nothing on screen and
        // the widget can be deleted directly.
        if (browser->_initWebView()) {
            host->insert(browser);
            // Started before place(), which treats a slide that is not running as finished and
            // would put the sheet at its end position first.
            browser->_slideIn.forward(0);
            browser->place();
            browser->show();
            browser->setFocus();
            return browser;
        }
        delete browser;
    }
    // Reached without an overlay layer or without a working web view.
    browserOpenOutside(parsed);
    return nullptr;
}

QString InAppBrowser::_getDomain(const QString &url) {
    const QUrl u(url, QUrl::StrictMode);
    QString host = u.host();
    if (!u.isValid() || host.isEmpty()) return url;
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) host.remove(0, 4);
    return host;
}

// Web addresses need a host, and about:blank is the one exception to the two web schemes. The same
// rule serves the first address, each navigation the view asks about and the button that opens the
// page outside.
bool InAppBrowser::allowsNavigation(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    return url.toString() == QLatin1String("about:blank");
}

// Distance or speed alone is enough. Both are positive downwards, so a fast upward flick does not
// close the sheet.
bool InAppBrowser::dragEndCloses(double offset, double velocity) {
    return offset > kDragCloseOffset || velocity > kDragCloseVelocity;
}

// Shrinks in proportion to the drag, from exactly 1 at rest down to kMinSheetScale, where it
// stays.
double InAppBrowser::sheetScale(double offset) {
    return std::clamp(1.0 - offset / kScaleDistance, kMinSheetScale, 1.0);
}

InAppBrowser::InAppBrowser(const QString &url, QWidget *host)
    : QWidget(host), _startUrl(url), _headerDrag(std::make_unique<HeaderDrag>()) {
    setObjectName(QStringLiteral("inAppBrowser"));
    setFocusPolicy(Qt::StrongFocus);
    _setCurrentUrl(url);
    _sheet = new QWidget(this);
    _sheet->setObjectName(QStringLiteral("browserSheet"));
    _sheet->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(_sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _buildBrowserHeader();
    column->addWidget(_header);
    _progressLine = new BrowserProgressLine(this, _sheet);
    column->addWidget(_progressLine);
    column->addStretch(1); // the web view takes this place
    _buildBrowserBottomBar();
    column->addWidget(_bottomBar);
    _spring.setDuration(kSpringBackMs);
    _spring.setCurves(ui::curves::easeOut);
    // The spring writes the same offset as a drag: from 120 px, a curve value of 0.5 leaves 60.
    // Position, scale and backdrop therefore return together.
    _spring.onTick([this] {
        _dragOffset = _springFrom * (1.0 - _spring.curved());
        place();
    });
    _slideIn.setDuration(kSlideInMs);
    _slideIn.setCurves(ui::curves::easeOutCubic);
    _slideIn.onTick([this] { place(); });
    // Placed once more at the end, when the slide no longer runs and the sheet counts as fully
    // risen.
    _slideIn.onFinished([this](bool) { place(); });
    if (parentWidget()) setGeometry(parentWidget()->rect());
}

InAppBrowser::~InAppBrowser() {
    // Ended before the view is destroyed, so that events raised during its teardown return at
    // their alive check instead of touching a half-destroyed browser.
    _lifetime.end();
    _view.reset();
}

void InAppBrowser::_setCurrentUrl(const QString &url) {
    _currentUrl = url;
    _secure = browserUrlIsSecure(url);
}

// Connects the view's events, creates the view and loads the start address. False means that no
// view exists and the caller has to open the address elsewhere.
bool InAppBrowser::_initWebView() {
    auto *factory = platform::registry().get<platform::WebViewFactory>();
    if (!factory) {
        LOG_LINE("WebView", QStringLiteral("No web view: opening in the desktop's browser"));
        return false;
    }
    // The callbacks that use this object each hold the guard and return once the browser's
    // lifetime has ended.
    auto alive = _lifetime.guard();
    platform::WebViewEvents events;
    events.allowNavigation = [](const QUrl &url) {
        if (allowsNavigation(url)) return true;
        LOG_LINE("WebView", QStringLiteral("Blocked navigation to a ") + url.scheme() + QStringLiteral(": address"));
        return false;
    };
    events.pageStarted = [this, alive](const QUrl &url) {
        if (!alive) return;
        _loading = true;
        // The address comes from the view, so redirects and followed links reach the pill too.
        _setCurrentUrl(url.toString());
        update();
        _pill->update();
    };
    events.progress = [this, alive](int percent) {
        if (!alive) return;
        // Percent becomes a fraction from 0 to 1, with values outside the range cut off. The next
        // line lets 100 percent end the loading state even if pageFinished has not come yet.
        _progress = std::clamp(percent, 0, 100) / 100.0;
        _loading = percent < 100;
        _progressLine->update();
        _pill->update();
    };
    events.pageFinished = [this, alive](const QUrl &url) {
        if (!alive) return;
        _loading = false;
        _setCurrentUrl(url.toString());
        // An event raised while the factory is still creating the view would find _view empty. An
        // empty title keeps the previous one.
        const QString title = _view ? _view->title() : QString();
        if (!title.isEmpty()) _pageTitle = title;
        _updateNavigationState();
        _progressLine->update();
        _pill->update();
        Q_EMIT pageFinished();
    };
    events.error = [](const QString &description) { LOG_LINE("WebView", QStringLiteral("Error: ") + description); };
    events.extraTrustedCas = ApiConfig::extraCaCertificates();
    QString error;
    _view = factory->create(_sheet, std::move(events), &error);
    if (!_view) {
        LOG_LINE("WebView", QStringLiteral("No web view (") + error + QStringLiteral("): opening in the desktop's browser"));
        return false;
    }
    auto *column = static_cast<QVBoxLayout *>(_sheet->layout());
    column->insertWidget(2, _view->widget(), 1);
    delete column->takeAt(3); // the stretch
    // Loading starts last, when the events are connected and the view has its place in the sheet.
    _view->load(QUrl(_startUrl));
    return true;
}

// Brings both history buttons in line with the view: enabled in the accent colour, or disabled in
// grey. Without a view both are disabled.
void InAppBrowser::_updateNavigationState() {
    _canGoBack = _view && _view->canGoBack();
    _canGoForward = _view && _view->canGoForward();
    for (auto [button, enabled] : {std::pair{_backButton, _canGoBack}, std::pair{_forwardButton, _canGoForward}}) {
        button->setEnabled(enabled);
        button->setIconColor(enabled ? QColor(kBrowserAccent) : QColor(0xFF9E9E9E));
    }
}

void InAppBrowser::_buildBrowserHeader() {
    _header = new QWidget(_sheet);
    _header->setObjectName(QStringLiteral("browserHeader"));
    _header->setFixedHeight(kBrowserHeaderHeight);
    // Presses on the header's free area reach eventFilter() and drag the sheet; the two buttons
    // are not filtered and keep their clicks.
    _header->installEventFilter(this);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(8, 12, 8, 4);
    row->setSpacing(8);
    auto *close = new IconButton(LineIcon::close, _header);
    close->setObjectName(QStringLiteral("browserClose"));
    close->setFixedSize(40, 40);
    connect(close, &QAbstractButton::clicked, this, &InAppBrowser::closeBrowser);
    _pill = new BrowserAddressPill(this, _header);
    // The pill covers the middle of the header, so it has to feed the same drag.
    _pill->installEventFilter(this);
    auto *more = new IconButton(LineIcon::moreHoriz, _header);
    more->setObjectName(QStringLiteral("browserMore"));
    more->setFixedSize(40, 40);
    connect(more, &QAbstractButton::clicked, this, &InAppBrowser::_showMoreOptions);
    row->addWidget(close);
    row->addWidget(_pill, 1);
    row->addWidget(more);
}

void InAppBrowser::_buildBrowserBottomBar() {
    _bottomBar = new QWidget(_sheet);
    _bottomBar->setObjectName(QStringLiteral("browserBottomBar"));
    _bottomBar->setFixedHeight(kBrowserBottomBarHeight);
    auto *row = new QHBoxLayout(_bottomBar);
    row->setContentsMargins(8, 0, 8, 0);
    // Adds a stretch before each button; together with the one after the last button this spaces
    // them evenly, the ends included.
    auto add = [&](LineIcon icon, const char *name, auto slot) {
        auto *b = new IconButton(icon, _bottomBar);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QAbstractButton::clicked, this, slot);
        row->addStretch(1);
        row->addWidget(b);
        return b;
    };
    _backButton = add(LineIcon::back, "browserBack", [this] {
        // The bar is built before the view exists, hence the check here and in the other actions
        // that use the view.
        if (_view) _view->goBack();
    });
    _forwardButton = add(LineIcon::chevronRight, "browserForward", [this] {
        if (_view) _view->goForward();
    });
    // No share sheet on this desktop: sharing copies the link.
    add(LineIcon::callMade, "browserShare", [this] { copyLink(); });
    add(LineIcon::refresh, "browserReload", [this] {
        if (_view) _view->reload();
    });
    add(LineIcon::globe, "browserOpenOutside", [this] {
        const QUrl url(_currentUrl);
        if (allowsNavigation(url)) browserOpenOutside(url);
    });
    row->addStretch(1);
    // There is no view yet, so back and forward begin disabled.
    _updateNavigationState();
}

void InAppBrowser::copyLink() {
    QApplication::clipboard()->setText(_currentUrl);
    ui::AppToast::show(this, i18n::currentTexts().get(u"browser_link_copied"), 1000);
}

void InAppBrowser::_showMoreOptions() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("browserMoreOptions"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    if (!_pageTitle.isEmpty()) {
        auto *title = new QLabel(_pageTitle, content);
        // The title is the page's own text; as plain text, markup in it is shown literally and not
        // rendered.
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignHCenter);
        title->setWordWrap(true);
        // Room for two lines; a longer title is cut off.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        auto *url = new QLabel(content);
        url->setTextFormat(Qt::PlainText);
        // Shortened by hand to 320 px, since a QLabel does not elide its text.
        url->setText(url->fontMetrics().elidedText(_currentUrl, Qt::ElideRight, 320));
        url->setStyleSheet(QStringLiteral("color: #8E8E93"));
        url->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        column->addWidget(url);
    } else {
        column->addSpacing(8);
    }
    // The options can still be open when the browser is gone, so their actions hold a guarded
    // pointer.
    QPointer<InAppBrowser> self(this);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    auto option = [&](const QString &text, const char *name, std::function<void()> act) {
        auto *b = new QPushButton(text, content);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        // The sheet is closed first and the action runs after it. Cancel passes an empty action
        // and therefore only closes.
        connect(b, &QPushButton::clicked, content, [content, act] {
            ui::ModalRoute::closeFrom(content);
            act();
        });
        column->addWidget(b);
    };
    option(texts.get(u"browser_copy_link"), "browserCopyLink", [self] {
        if (self) self->copyLink();
    });
    option(texts.get(u"browser_refresh"), "browserRefresh", [self] {
        if (self && self->_view) self->_view->reload();
    });
    option(texts.cancel(), "browserCancel", [] {});
    (void)ui::showBottomSheet(this, content);
}

// Listeners hear closed() while the browser is still complete. It vanishes at once, but deletion
// is deferred because the call can come from its own event handlers or from a click on one of its
// child buttons.
void InAppBrowser::closeBrowser() {
    Q_EMIT closed();
    hide();
    deleteLater();
}

void InAppBrowser::_onVerticalDragStart() {
    // A spring-back still running would keep overwriting the offset the drag sets.
    _spring.stop();
    _dragging = true;
}

// Works in steps and drops what lies beyond the limits: 30 px upwards at rest leave the offset at
// 0, and the next movement down shifts the sheet at once.
void InAppBrowser::_onVerticalDragUpdate(double dy) {
    // The sheet never moves above its place.
    _dragOffset = std::clamp(_dragOffset + dy, 0.0, kMaxDragOffset);
    place();
}

void InAppBrowser::_onVerticalDragEnd(double velocity) {
    _dragging = false;
    if (dragEndCloses(_dragOffset, velocity)) {
        closeBrowser();
        return;
    }
    // The spring starts from the released offset, so the sheet returns without a jump.
    _springFrom = _dragOffset;
    _spring.forward(0);
}

// Turns mouse events on the header and the pill into a sheet drag. Returning true consumes the
// event; events that are not part of a drag go on to the base class.
bool InAppBrowser::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _header && watched != _pill) return QWidget::eventFilter(watched, event);
    auto *me = dynamic_cast<QMouseEvent *>(event);
    if (!me) return QWidget::eventFilter(watched, event);
    HeaderDrag &d = *_headerDrag;
    // Global coordinates, because the header moves with the sheet and local ones would change
    // under a pointer that stands still.
    const double y = me->globalPosition().y();
    const qint64 t = qint64(me->timestamp());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton) break;
        // Each press starts with speed 0, so a press released without moving carries no flick from
        // an earlier drag.
        d = HeaderDrag{true, y, t, 0};
        _onVerticalDragStart();
        return true;
    case QEvent::MouseMove:
        if (!d.pressed) break;
        // 12 px in 16 ms give 750 px/s. Events with the same timestamp keep the previous speed,
        // which also avoids a division by zero.
        if (t > d.lastTime) d.velocity = (y - d.lastY) * 1000.0 / double(t - d.lastTime);
        _onVerticalDragUpdate(y - d.lastY);
        d.lastY = y;
        d.lastTime = t;
        return true;
    case QEvent::MouseButtonRelease:
        if (!d.pressed) break;
        d.pressed = false;
        _onVerticalDragEnd(d.velocity);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void InAppBrowser::place() {
    // Risen from the bottom edge, moved down by the drag and shrunk about its
    // centre while dragged (the web view is a native surface: the sheet's
    // geometry shrinks rather than its painting).
    const double rise = _slideIn.isRunning() ? _slideIn.curved() : 1.0;
    // During the slide the sheet starts a full height lower: at height 800 and rise 0.25 its top
    // is at 600.
    const double top = _dragOffset + (1.0 - rise) * height();
    const double scale = sheetScale(_dragOffset);
    const QSizeF size(width() * scale, height() * scale);
    const QPointF centre(width() / 2.0, top + height() / 2.0);
    // In a 1000 × 800 window, an offset of 100 and a scale of 0.9 give a 900 × 720 sheet centred
    // at (500, 500), so its corner is at (50, 140). The repaint afterwards is for the backdrop,
    // which depends on the same offset.
    _sheet->setGeometry(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toRect());
    update();
}

void InAppBrowser::resizeEvent(QResizeEvent *) { place(); }

void InAppBrowser::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The backdrop lightens while the sheet is dragged down.
    const double f = std::clamp(1.0 - _dragOffset / 300.0, 0.3, 1.0);
    // The alpha is 127 at rest and 63 at an offset of 150; from 210 px on it stays at 38.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.5 * f)));
}

void InAppBrowser::mousePressEvent(QMouseEvent *event) { event->accept(); } // the backdrop ignores taps

void InAppBrowser::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) closeBrowser();
    else QWidget::keyPressEvent(event);
}

} // namespace lirune
