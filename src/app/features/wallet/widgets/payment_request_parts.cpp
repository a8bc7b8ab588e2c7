#include "features/wallet/widgets/payment_request_parts.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/line_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

QColor paymentInk() { return theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(0xFF1D1D1F); }

QColor paymentGrey() { return QColor(0xFF8E8E93); }

QLabel *paymentLabel(const QString &text, double size, QColor color, QWidget *parent, int weight) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::appFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

QVBoxLayout *paymentMethodSheetColumn(QWidget *sheet, const QString &title) {
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 10, 16, 20);
    col->setSpacing(6);
    auto *handle = new QWidget(sheet);
    handle->setFixedSize(36, 4);
    handle->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    col->addWidget(paymentLabel(title, 17, paymentInk(), sheet, QFont::DemiBold), 0, Qt::AlignHCenter);
    return col;
}

void showPaymentSubmitted(QWidget *page, const QString &prefix, const QString &title, const QString &line,
                          const QString &lineName, std::function<void()> onDone) {
    auto *box = new QWidget;
    box->setObjectName(prefix + QStringLiteral("Success"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 28, 24, 20);
    col->setSpacing(10);
    auto *icon = new QLabel(box);
    icon->setFixedSize(64, 64);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background:rgba(52,199,89,31);border-radius:32px;"));
    icon->setPixmap(LineIcons::pixmap(LineIcon::check, 36, QColor(0xFF34C759), page->devicePixelRatioF()));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *heading = paymentLabel(title, 18, paymentInk(), box, QFont::DemiBold);
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    QLabel *text = paymentLabel(line, 14, paymentGrey(), box);
    if (!lineName.isEmpty()) text->setObjectName(lineName);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *done = new QPushButton(i18n::currentTexts().done(), box);
    done->setObjectName(prefix + QStringLiteral("Done"));
    done->setCursor(Qt::PointingHandCursor);
    done->setFixedHeight(44);
    done->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;background:#1E9AFE;color:#FFFFFF;}"));
    QObject::connect(done, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, true); });
    col->addSpacing(6);
    col->addWidget(done);
    ui::ModalOptions options;
    options.barrierDismissible = false;
    options.maxWidth = 320;
    ui::showDialog(page, box, options).then([onDone = std::move(onDone)](const QVariant &) { onDone(); });
}

} // namespace lirune
