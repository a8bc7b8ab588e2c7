#include "shared/widgets/page_top_bar.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace lirune {
PageTopBar::PageTopBar(LineIcon leading, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageTopBar"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    _button = new IconButton(leading, this);
    _button->setObjectName(leading == LineIcon::close ? QStringLiteral("closeButton") : QStringLiteral("backButton"));
    // The button's name follows a language change.
    const QString nameKey = leading == LineIcon::close ? QStringLiteral("close") : QStringLiteral("back");
    i18n::LiveTexts::of(this)->bindTo(_button, nameKey, &QWidget::setAccessibleName);
    connect(_button, &QAbstractButton::clicked, this, [this] {
        if (onLeading) onLeading();
    });
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(theme::appFont(17, QFont::DemiBold));
    auto *spacer = new QWidget(this);
    spacer->setFixedSize(48, 48);
    row->addWidget(_button);
    row->addWidget(_title, 1);
    row->addWidget(spacer);
    applyTheme();
}

void PageTopBar::setTitle(const QString &title) { _title->setText(title); }

QString PageTopBar::title() const { return _title->text(); }

void PageTopBar::setOverPicture(bool on) {
    _overPicture = on;
    applyTheme();
}

void PageTopBar::applyTheme() {
    const QColor foreground = _overPicture ? QColor(Qt::white) : theme::AppTheme::active().appBar.foreground;
    _title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(foreground.name(QColor::HexArgb)));
    static_cast<IconButton *>(_button)->setIconColor(_overPicture ? foreground : QColor());
    update();
}

void PageTopBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

void PageTopBar::paintEvent(QPaintEvent *) {
    if (_overPicture) return;
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().appBar.background);
}

} // namespace lirune
