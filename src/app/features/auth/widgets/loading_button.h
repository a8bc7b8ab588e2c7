#pragma once

#include "core/async/scheduler.h"

#include <QPushButton>

namespace lirune {

// The full-width filled button of the signed-out pages: while loading it is
// disabled and shows a small white progress ring instead of its label. Focus
// reached by keyboard shows as a ring that follows the rounded shape (the
// style's own focus rectangle would draw a square band inside it).
class LoadingButton final : public QPushButton {
public:
    explicit LoadingButton(const QString &text = {}, QWidget *parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    void setLabel(const QString &text);
    QString label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateSpinner();

    QString _label;
    bool _loading = false;
    TimerHandle _spin;
};

} // namespace lirune
