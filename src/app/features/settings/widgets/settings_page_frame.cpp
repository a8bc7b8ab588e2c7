#include "features/settings/widgets/settings_page_frame.h"

#include "core/ui/navigator.h"
#include "shared/widgets/page_top_bar.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {

QVBoxLayout *buildSettingsPageFrame(QWidget *page, bool isDesktop, const QString &title, PageTopBar **bar) {
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (bar) *bar = nullptr;
    if (!isDesktop) {
        auto *top = new PageTopBar(LineIcon::back, page);
        top->setObjectName(QStringLiteral("settingsPageTopBar"));
        top->setTitle(title);
        QPointer<QWidget> guard(page);
        top->onLeading = [guard] {
            if (!guard) return;
            if (ui::Navigator *nav = ui::Navigator::of(guard)) nav->pop();
        };
        outer->addWidget(top);
        if (bar) *bar = top;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("settingsPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, isDesktop ? 8 : 16, 16, 32);
    col->setSpacing(8);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    return col;
}

} // namespace lirune
