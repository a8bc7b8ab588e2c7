#pragma once

class QWidget;

namespace lirune {

class AppContainer;
struct DesktopProfileInfo;

// The view of a right-hand panel request: the profile, search and moment
// pages as they are, settings pages (and the moment detail) under a top bar
// with a back arrow and their title, the about panel, and the empty state
// (chats texts, Simplified Chinese) for none, a moment detail without its
// moment and kinds beyond the last.
QWidget *buildDesktopPanel(AppContainer &container, const DesktopProfileInfo &request);

} // namespace lirune
