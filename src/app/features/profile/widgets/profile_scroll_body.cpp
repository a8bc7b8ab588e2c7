#include "features/profile/widgets/profile_scroll_body.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace lirune {

QScrollArea *newProfileScroll(QWidget *page, const QString &objectName) {
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

ProfileScrollBody::ProfileScrollBody(const QString &objectPrefix, bool isDesktop, const QMargins &margins)
    : content(new QWidget()), _isDesktop(isDesktop) {
    content->setObjectName(objectPrefix + QStringLiteral("Content"));
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(content);
    body->setObjectName(objectPrefix + QStringLiteral("Body"));
    if (!isDesktop) body->setMaximumWidth(kMaxWidth);
    column = new QVBoxLayout(body);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    outer->addStretch(isDesktop ? 0 : 1);
    outer->addWidget(body, isDesktop ? 1 : 100);
    outer->addStretch(isDesktop ? 0 : 1);
}

void ProfileScrollBody::install(QScrollArea *scroll, bool alwaysScrolls) const {
    const int scrolled = scroll->verticalScrollBar()->value();
    delete scroll->takeWidget();
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the band and the page colour show through
    if (alwaysScrolls) content->setMinimumHeight(scroll->viewport()->height() + 1);
    scroll->verticalScrollBar()->setValue(scrolled);
}

void ProfileRebuildRequests::request() {
    if (_pending) return;
    _pending = true;
    QTimer::singleShot(0, _page, [this] {
        if (_pending) _rebuild();
    });
}

} // namespace lirune
