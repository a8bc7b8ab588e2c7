/*
 * Provides two frames for the right-hand panel: one puts a given page under a titled top bar, the
 * other shows the product's about text. Both take their bar from panelTopBar(), whose back arrow
 * clears the panel request in the container instead of closing the widget itself. Whoever watches
 * that request then removes the panel. Texts bound through LiveTexts follow the interface
 * language.
 */
#include "features/home/widgets/desktop_panels.h"

#include "core/constants/app_identity.h"
#include "core/di/app_container.h"
#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/home/widgets/home_palette.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/page_top_bar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {
namespace {

// The top bar of every panel: its back arrow closes the panel.
PageTopBar *panelTopBar(AppContainer &container, const QString &title, QWidget *parent) {
    auto *bar = new PageTopBar(LineIcon::back, parent);
    bar->setTitle(title);
    // The accent colour and size apply only if the leading button really is an IconButton;
    // otherwise it keeps its own look.
    if (auto *back = dynamic_cast<IconButton *>(bar->leadingButton())) {
        back->setIconColor(QColor::fromRgba(theme::kAccent));
        back->setIconSize(20);
    }
    AppContainer *c = &container;
    // The callback holds a pointer to the container, which therefore has to outlive the bar.
    bar->onLeading = [c] { desktop::closePanel(*c); };
    return bar;
}

// The 100 × 100 tile of the about panel with its information mark.
class AboutTile final : public QWidget {
public:
    // The fixed size matters, as the mark is drawn at absolute coordinates around the centre (50,
    // 50).
    explicit AboutTile(QWidget *parent) : QWidget(parent) { setFixedSize(100, 100); }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor accent = QColor::fromRgba(theme::kAccent);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent;
        fill.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 24, 24);
        // The information mark, 48 px: a ring, a dot and a stem.
        const QRectF mark(26, 26, 48, 48);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 4));
        // The inset of 4 leaves a 40 px circle. The 4 px pen straddles its outline, so the ring
        // reaches from 18 to 22 px from the centre.
        p.drawEllipse(mark.adjusted(4, 4, -4, -4));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // The dot covers y 35.5 to 41.5 and the stem 45 to 62, which leaves a gap of 3.5 px. The
        // stem's radius is half its width, so its ends are round.
        p.drawEllipse(QPointF(50, 38.5), 3, 3);
        p.drawRoundedRect(QRectF(47.5, 45, 5, 17), 2.5, 2.5);
    }
};

QLabel *aboutLabel(const QString &text, double size, int weight, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // By default QLabel guesses the format and would render text that looks like markup as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

DesktopSettingsPanel::DesktopSettingsPanel(AppContainer &container, const QString &title, QWidget *page,
                                           QWidget *parent)
    : QWidget(parent), _page(page) {
    setObjectName(QStringLiteral("desktopSettingsPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _bar = panelTopBar(container, title, this);
    col->addWidget(_bar);
    // The stretch gives the page all the height below the bar, and the layout makes it a child
    // that is destroyed with the panel. Without a page only the bar is shown.
    if (_page) col->addWidget(_page, 1);
}

// Read from the bar and not stored, so a title changed later through topBar() is the one returned.
QString DesktopSettingsPanel::title() const { return _bar->title(); }

DesktopAboutPanel::DesktopAboutPanel(AppContainer &container, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopAboutPanel"));
    const HomePalette palette = HomePalette::of(theme::AppTheme::isDark());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *texts = i18n::LiveTexts::of(this);
    // The title starts empty because the binding on the next line supplies it.
    auto *bar = panelTopBar(container, QString(), this);
    texts->bindTo(bar, QStringLiteral("about"), &PageTopBar::setTitle);
    col->addWidget(bar);
    // This stretch and the equal one at the end share the spare height, which centres the block
    // between the bar and the bottom edge.
    col->addStretch(1);
    col->addWidget(new AboutTile(this), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *name = aboutLabel(QString::fromLatin1(identity::kApplicationName), 24, QFont::Bold, this);
    name->setObjectName(QStringLiteral("aboutProductName"));
    col->addWidget(name);
    col->addSpacing(8);
    // SEAM: the version line comes from the application's package information
    // (appVersionProvider of the settings); until that is known nothing is
    // shown in its place.
    col->addSpacing(32);
    auto *notice = aboutLabel(QString(), 12, QFont::Normal, this);
    texts->bindTo(notice, QStringLiteral("about_notice"), &QLabel::setText);
    notice->setObjectName(QStringLiteral("aboutNotice"));
    // Works on a copy of the label's palette, so only the text colour changes and the other roles
    // stay as they were.
    QPalette np = notice->palette();
    np.setColor(QPalette::WindowText, palette.hint);
    notice->setPalette(np);
    col->addWidget(notice);
    col->addStretch(1);
}

void DesktopAboutPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The background is taken from the active theme at each paint, so a repaint after a theme
    // change uses the new colour.
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
