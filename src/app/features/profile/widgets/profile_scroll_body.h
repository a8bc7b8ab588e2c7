#pragma once

#include <QMargins>
#include <QString>
#include <functional>

class QObject;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace lirune {

// The scroll area of a profile page: no frame, no horizontal bar, the page's
// colour showing through.
QScrollArea *newProfileScroll(QWidget *page, const QString &objectName);

// One build of a profile page's scrolled content: `column` within a body at
// most kMaxWidth wide and centred (the desktop panel: its whole width), named
// prefix + "Content" and prefix + "Body".
struct ProfileScrollBody {
    static constexpr int kMaxWidth = 600;
    ProfileScrollBody(const QString &objectPrefix, bool isDesktop, const QMargins &margins);
    QWidget *content;
    QVBoxLayout *column;
    // Puts the built content in place of the old one at the same scroll
    // position; `alwaysScrolls` keeps it one pixel taller than the view.
    void install(QScrollArea *scroll, bool alwaysScrolls) const;

private:
    bool _isDesktop;
};

// Folds requests to rebuild a page into one rebuild on the next turn of the
// event loop; a rebuild run directly in between takes the pending one's place.
class ProfileRebuildRequests {
public:
    ProfileRebuildRequests(QObject *page, std::function<void()> rebuild)
        : _page(page), _rebuild(std::move(rebuild)) {}
    void request();
    // Called at the start of every rebuild.
    void started() { _pending = false; }

private:
    QObject *_page;
    std::function<void()> _rebuild;
    bool _pending = false;
};

} // namespace lirune
