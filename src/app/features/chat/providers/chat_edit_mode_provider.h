#pragma once

#include "core/di/app_container.h"

#include <QObject>

namespace lirune {

// Whether the chat list page is in its multi-select mode; false at start.
class ChatEditMode : public QObject {
    Q_OBJECT
public:
    bool value() const { return _value; }
    void set(bool on) {
        if (on == _value) return;
        _value = on;
        Q_EMIT changed(on);
    }

Q_SIGNALS:
    void changed(bool on);

private:
    bool _value = false;
};

extern const Provider<ChatEditMode> chatEditModeProvider;

} // namespace lirune
