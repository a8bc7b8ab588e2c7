#pragma once

#include "core/async/listeners.h"
#include "core/ui/virtual_list.h"

#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class ChatListNotifier;
template <typename T>
class StateValue;

// SCAFFOLDING: the chats tab's sidebar until the chat list page is built.
// It starts the chat list's load as that page does (while signed in), shows
// the rows as plain painted lines (avatar placeholder, name, preview, time,
// unread count), marks the selected chat, and opens a row in the content pane.
class ChatListColumn final : public QWidget {
public:
    explicit ChatListColumn(AppContainer &container, QWidget *parent = nullptr);
    ~ChatListColumn() override;

    ui::VirtualListView *list() const { return _view; }
    int rowCount() const;

private:
    class Rows;
    void refresh();
    void open(int row);

    AppContainer &_container;
    std::shared_ptr<ChatListNotifier> _chats;
    std::unique_ptr<Rows> _rows;
    ui::VirtualListView *_view = nullptr;
    Listeners<>::Subscription _selection;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
