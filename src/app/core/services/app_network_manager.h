#pragma once

class QNetworkAccessManager;

namespace lirune {

// Network managers for the application's downloads (pictures, voice notes,
// files, videos): each is a child of the application object and ends before
// it. When the application is about to quit (or a test environment ends),
// every request still in flight is aborted and its manager deleted while
// the application is whole: a manager that the application object deletes
// in its own destruction leaves the request, its connection and Qt's
// network thread's share of them behind for good. Their awaiting
// coroutines resume once, with the request cancelled.
QNetworkAccessManager *newAppNetworkManager();

// Aborts every request of those managers and deletes them. The owners hold
// them through QPointer and see them gone.
void endAppNetworkManagers();

} // namespace lirune
