/*
 * Builds the shared frame in one pass and hands it back as plain pointers, so a page adds its own
 * widgets to the row and the column afterwards. Qt's parent chain from the page owns the widgets.
 */
#include "features/moments/pages/moment_page_top_bar.h"

#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace lirune {

MomentPageTopBar MomentPageTopBar::build(QWidget *page, const MomentPalette &pal, const QString &backName,
                                         QMargins rowMargins, QColor barFill) {
    page->setAutoFillBackground(true);
    QPalette bg = page->palette();
    bg.setColor(QPalette::Window, pal.page);
    page->setPalette(bg);
    MomentPageTopBar t;
    // Installs itself as the page's layout, so the page must not have one yet.
    t.column = new QVBoxLayout(page);
    t.column->setContentsMargins(0, 0, 0, 0);
    t.column->setSpacing(0);

    t.bar = new QWidget(page);
    t.bar->setFixedHeight(kHeight);
    // Without a valid colour the bar keeps its default look and the page's fill shows through.
    if (barFill.isValid()) {
        t.bar->setAutoFillBackground(true);
        QPalette barBg = t.bar->palette();
        barBg.setColor(QPalette::Window, barFill);
        t.bar->setPalette(barBg);
    }
    t.row = new QHBoxLayout(t.bar);
    t.row->setContentsMargins(rowMargins);
    t.back = new IconButton(LineIcon::back, t.bar);
    t.back->setObjectName(backName);
    t.back->setIconColor(pal.text);
    t.row->addWidget(t.back);
    t.column->addWidget(t.bar);
    return t;
}

} // namespace lirune
