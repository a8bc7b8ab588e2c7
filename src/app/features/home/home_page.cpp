#include "features/home/home_page.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lirune {

HomePage::HomePage(const QString &branchLocation, QWidget *parent) : QWidget(parent), _branch(branchLocation) {
    setObjectName(QStringLiteral("homePage"));
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("home ") + branchLocation, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme::AppTheme::active().text.headlineMedium.font());
    col->addWidget(label);
}

} // namespace lirune
