#pragma once

class QString;
class QVBoxLayout;
class QWidget;

namespace lirune {

class PageTopBar;

// Lays out a settings page: in the phone-style layout a top bar with a back
// button (popping the nearest navigator) and the centred title, then a
// scrolling column; the desktop layout has the column only. Returns the
// column to fill; `bar` (when given) receives the top bar or nullptr.
QVBoxLayout *buildSettingsPageFrame(QWidget *page, bool isDesktop, const QString &title, PageTopBar **bar = nullptr);

} // namespace lirune
