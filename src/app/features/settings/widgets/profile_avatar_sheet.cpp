#include "features/settings/widgets/profile_avatar_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/line_icons.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

ProfileAvatarSheet::ProfileAvatarSheet(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profileAvatarSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 12);
    column->setSpacing(0);
    const bool dark = theme::AppTheme::isDark();
    const QColor text = dark ? Qt::white : Qt::black;
    auto add = [this, column](const QString &label, Choice choice, std::optional<LineIcon> icon, const QColor &color,
                              bool bold) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(QStringLiteral("profileAvatarChoice%1").arg(int(choice)));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(52);
        b->setFont(theme::appFont(17, bold ? QFont::DemiBold : QFont::Normal));
        if (icon) {
            b->setIcon(LineIcons::icon(*icon, 22, color));
            b->setIconSize(QSize(22, 22));
        }
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: %1; padding-left: 24px; color: %2; }")
                             .arg(icon ? QStringLiteral("left") : QStringLiteral("center"), color.name()));
        QObject::connect(b, &QPushButton::clicked, this, [this, choice] { ui::ModalRoute::closeFrom(this, int(choice)); });
        column->addWidget(b);
    };
    const QColor red(0xFF, 0x3B, 0x30);
    AppContainer *container = AppContainer::current();
    const i18n::AppLocalizations l(container ? container->read(i18n::languageProvider)->state() : i18n::AppLanguage());
    add(l.get(u"take_photo"), Choice::camera, LineIcon::camera, text, false);
    add(l.get(u"album"), Choice::gallery, LineIcon::photoLibrary, text, false);
    add(l.get(u"delete_photo"), Choice::remove, LineIcon::deleteOutline, red, false);
    auto *band = new QFrame(this);
    band->setFixedHeight(8);
    band->setStyleSheet(dark ? QStringLiteral("background: #1C1C1E;") : QStringLiteral("background: #F2F2F7;"));
    column->addWidget(band);
    add(l.cancel(), Choice::cancel, std::nullopt, text, true);
}

} // namespace lirune
