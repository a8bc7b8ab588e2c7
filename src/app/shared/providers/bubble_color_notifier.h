#pragma once

#include "core/di/app_container.h"

#include <QColor>
#include <QObject>
#include <array>

namespace lirune {

// The fills of chat bubbles: own messages (outgoing) and everybody else's.
struct BubbleColors {
    QRgb outgoing = 0xFFEFFEDD;
    QRgb incoming = 0xFFFFFFFF;
    bool operator==(const BubbleColors &) const = default;
};

// The user's bubble colours, read from the preferences when created; the
// setters publish at once and then store the value.
class BubbleColorNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kOutgoingKey = "bubble_outgoing_color";
    static constexpr const char *kIncomingKey = "bubble_incoming_color";
    static constexpr const char *kPresetIndexKey = "bubble_preset_index";

    const BubbleColors &state() const { return _state; }
    int presetIndex() const { return _presetIndex; }
    void _loadColors();
    void setOutgoingColor(QRgb color);
    void setIncomingColor(QRgb color);
    void setPresetIndex(int index);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const BubbleColors &next);
    BubbleColors _state;
    int _presetIndex = 0;
};

extern const Provider<BubbleColorNotifier> bubbleColorProvider;

// The twenty preset pairs of the bubble colour sheet, in grid order; preset 0
// is the default pair.
const std::array<BubbleColors, 20> &bubbleColorPresets();

} // namespace lirune
