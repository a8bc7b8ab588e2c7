#pragma once

#include "features/chat/widgets/message_bubble/bubble_kind.h"

#include <QImage>
#include <QWidget>
#include <map>

namespace lirune::test {

// A list seen by one bubble: states kept per type, repaints and relayouts
// counted, the given widget as parent of viewers.
class BubbleContextStub final : public BubbleContext {
public:
    explicit BubbleContextStub(QWidget *widget = nullptr) : _widget(widget) {}
    std::function<void()> repaintLater() override {
        return [this] { ++repaints; };
    }
    std::function<void()> relayoutLater() override {
        return [this] { ++relayouts; };
    }
    QImage avatarPicture(const AvatarSpec &) override { return {}; }
    QWidget *widget() const override { return _widget; }
    void dropStates() { _states.clear(); }

    int repaints = 0;
    int relayouts = 0;

protected:
    std::unique_ptr<BubbleState> &stateSlot(std::type_index type) override { return _states[type]; }

private:
    QWidget *_widget;
    std::map<std::type_index, std::unique_ptr<BubbleState>> _states;
};

} // namespace lirune::test
