#include "features/settings/widgets/logout_confirm_card.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

LogoutConfirmCard::LogoutConfirmCard(const QString &title, const QString &hint, const QString &cancel,
                                     const QString &confirm, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("logoutConfirmCard"));
    setFixedWidth(300);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);
    auto *picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedHeight(80);
    auto *movie = new QMovie(QStringLiteral(":/assets/icons/chat/wink_3bcb645d.gif"), QByteArray(), picture);
    movie->setScaledSize(QSize(80, 80));
    picture->setMovie(movie);
    movie->start();
    col->addWidget(picture);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(theme::appFont(18, QFont::DemiBold));
    col->addWidget(heading);
    auto *text = new QLabel(hint, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(theme::appFont(14));
    col->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *no = new QPushButton(cancel, this);
    no->setObjectName(QStringLiteral("logoutCancelButton"));
    auto *yes = new QPushButton(confirm, this);
    yes->setObjectName(QStringLiteral("logoutConfirmButton"));
    yes->setStyleSheet(QStringLiteral("QPushButton { background: #FF3B30; color: white; border-radius: 10px; "
                                      "padding: 10px; } "));
    no->setStyleSheet(QStringLiteral("QPushButton { border-radius: 10px; padding: 10px; }"));
    buttons->addWidget(no);
    buttons->addWidget(yes);
    col->addLayout(buttons);
    connect(no, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, false); });
    connect(yes, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, true); });
}

} // namespace lirune
