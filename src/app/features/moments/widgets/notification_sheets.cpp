#include "features/moments/widgets/notification_sheets.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

// One painted row of the actions sheet: an icon and a label; a click closes
// the sheet with the row's value.
class NotificationSheetRow final : public QWidget {
public:
    NotificationSheetRow(LineIcon icon, QString label, QColor color, QVariant value, QWidget *parent)
        : QWidget(parent), _icon(icon), _label(std::move(label)), _color(std::move(color)), _value(std::move(value)) {
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
    }
    const QString &label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int x = 24;
        if (_icon != LineIcon::close) {
            LineIcons::paint(p, _icon, QRectF(x, (height() - 24) / 2.0, 24, 24), _color);
            x += 24 + 16;
        }
        p.setFont(theme::appFont(16));
        p.setPen(_color);
        p.drawText(QRect(x, 0, width() - x - 24, height()),
                   (_icon == LineIcon::close ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, _label);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (rect().contains(e->position().toPoint())) ui::ModalRoute::closeFrom(this, _value);
    }

private:
    LineIcon _icon;
    QString _label;
    QColor _color;
    QVariant _value;
};

// The sheet's face with its grab handle.
class NotificationActionsSheet final : public QWidget {
public:
    explicit NotificationActionsSheet(bool dark) : _dark(dark) { setObjectName(QStringLiteral("momentActionsSheet")); }

protected:
    void paintEvent(QPaintEvent *) override {
        const MomentPalette pal = MomentPalette::of(_dark);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
        p.setBrush(pal.faint);
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
    }

private:
    bool _dark;
};

} // namespace

SharedFuture<QVariant> NotificationSheets::showMomentActions(QWidget *context, bool isPrivate, bool dark) {
    const MomentPalette pal = MomentPalette::of(dark);
    auto *sheet = new NotificationActionsSheet(dark);
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(0, 24, 0, 12);
    col->setSpacing(0);
    const i18n::AppLocalizations l = i18n::currentTexts();
    auto *visibility = new NotificationSheetRow(isPrivate ? LineIcon::globe : LineIcon::lock,
                                                l.get(isPrivate ? u"moment_make_public" : u"moment_make_private"),
                                                pal.text, QStringLiteral("visibility"), sheet);
    visibility->setObjectName(QStringLiteral("actionVisibility"));
    auto *remove = new NotificationSheetRow(LineIcon::deleteOutline, l.get(u"moment_delete"), pal.destructive,
                                            QStringLiteral("delete"), sheet);
    remove->setObjectName(QStringLiteral("actionDelete"));
    auto *divider = new QWidget(sheet);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(pal.divider.name()));
    auto *cancel = new NotificationSheetRow(LineIcon::close, l.cancel(), pal.secondary, QVariant(), sheet);
    cancel->setObjectName(QStringLiteral("actionCancel"));
    col->addWidget(visibility);
    col->addWidget(remove);
    col->addWidget(divider);
    col->addWidget(cancel);
    ui::ModalOptions options;
    options.transparentSheet = true;
    return ui::showBottomSheet(context, sheet, options);
}

SharedFuture<QVariant> NotificationSheets::showClearConfirm(QWidget *context, bool dark) {
    const MomentPalette pal = MomentPalette::of(dark);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("clearNotificationsDialog"));
    const i18n::AppLocalizations l = i18n::currentTexts();
    box->setAccessibleName(l.get(u"moment_clear_notifications"));
    box->setMinimumWidth(300);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);
    auto *icon = new QLabel(box);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(LineIcons::pixmap(LineIcon::cleaning, 28, pal.destructive));
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:28px;")
                            .arg(QColor(pal.destructive.red(), pal.destructive.green(), pal.destructive.blue(), 30)
                                     .name(QColor::HexArgb)));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(l.get(u"moment_clear_all_notifications"), box);
    title->setObjectName(QStringLiteral("clearTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-size:18px;font-weight:600;").arg(pal.text.name()));
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = new QLabel(l.get(u"moment_clear_notifications_confirm"), box);
    text->setObjectName(QStringLiteral("clearText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color:%1;font-size:14px;").arg(pal.secondary.name()));
    col->addWidget(text);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancel = new QPushButton(l.cancel(), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:10px;"
                                         "padding:10px;font-size:15px;}")
                              .arg(pal.text.name(), pal.placeholder.name()));
    auto *clear = new QPushButton(l.get(u"clear"), box);
    clear->setObjectName(QStringLiteral("confirmButton"));
    clear->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;border-radius:10px;"
                                        "padding:10px;font-size:15px;font-weight:600;}")
                             .arg(pal.destructive.name()));
    row->addWidget(cancel, 1);
    row->addWidget(clear, 1);
    col->addSpacing(4);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, false); });
    QObject::connect(clear, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, true); });
    ui::ModalOptions options;
    options.scaleInMs = NotificationSheets::kClearScaleInMs;
    return ui::showDialog(context, box, options);
}

SharedFuture<QVariant> NotificationSheets::showDeleteConfirm(QWidget *context) {
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"confirm_delete_title");
    spec.message = i18n::LiveText::key(u"moment_delete_confirm_short");
    spec.confirmText = i18n::LiveText::key(u"delete");
    spec.destructive = true;
    return ui::showConfirmDialog(context, spec);
}

} // namespace lirune
