/*
 * Builds two plain label pages: one names a route and lists the details handed to it, the other
 * tells that a location was not found. Both are laid out once in the constructor with the fonts
 * and texts current at that moment.
 */
#include "core/router/route_stand_in_page.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lirune::router {

RouteStandInPage::RouteStandInPage(const QString &routeName, const QStringList &details, QWidget *parent)
    : QWidget(parent), _routeName(routeName), _details(details) {
    setObjectName(QStringLiteral("standIn_") + routeName);
    // A child widget paints no background by default, so what lies beneath would show through.
    setAutoFillBackground(true);
    const auto &theme = theme::AppTheme::active();
    auto *col = new QVBoxLayout(this);
    // Equal stretches above and below keep the labels vertically centred for any number of
    // details.
    col->addStretch(1);
    auto *title = new QLabel(routeName, this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(theme.text.headlineMedium.font());
    col->addWidget(title);
    for (const QString &line : details) {
        auto *l = new QLabel(line, this);
        l->setTextFormat(Qt::PlainText); // values come from locations others built
        l->setAlignment(Qt::AlignCenter);
        l->setFont(theme.text.bodySmall.font());
        col->addWidget(l);
    }
    col->addStretch(1);
}

RouteErrorPage::RouteErrorPage(const QString &location, QWidget *parent)
    : QWidget(parent), _text(i18n::currentTexts().get(u"page_not_found_prefix") + location) {
    setObjectName(QStringLiteral("routeErrorPage"));
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    auto *label = new QLabel(_text, this);
    label->setObjectName(QStringLiteral("routeErrorText"));
    // The location may hold markup; QLabel's automatic format detection could render it instead of
    // showing it literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme::AppTheme::active().text.bodyMedium.font());
    col->addWidget(label);
}

QString RouteErrorPage::text() const { return _text; }

} // namespace lirune::router
