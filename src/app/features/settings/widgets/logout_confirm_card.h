#pragma once

#include <QWidget>

namespace lirune {

// The card that asks before signing out: the winking picture, the question,
// the hint and two buttons side by side. It closes its modal with true for
// the sign-out button and false for cancel.
class LogoutConfirmCard final : public QWidget {
public:
    LogoutConfirmCard(const QString &title, const QString &hint, const QString &cancel, const QString &confirm,
                      QWidget *parent = nullptr);
};

} // namespace lirune
