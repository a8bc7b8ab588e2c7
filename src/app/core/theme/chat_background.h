#pragma once

#include "core/di/app_container.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>

namespace lirune::theme {

enum class ChatBackgroundType { solid, gradient, image, pattern };

QString chatBackgroundTypeName(ChatBackgroundType type);

// A linear gradient with evenly spaced colours, from `start` to `end` in
// coordinates relative to the area (0,0 top left, 1,1 bottom right).
struct ChatGradient {
    QList<QRgb> colors;
    QPointF start{0, 0};
    QPointF end{1, 1};
    bool operator==(const ChatGradient &) const = default;
};

// The one background of every conversation screen.
struct ChatBackground {
    ChatBackgroundType type = ChatBackgroundType::solid;
    std::optional<QRgb> color = 0xFFEDEDED;
    std::optional<ChatGradient> gradient;
    std::optional<QString> imagePath; // a web address ("http…") or an asset of the application
    bool operator==(const ChatBackground &) const = default;

    static ChatBackground defaultValue() { return {}; }
};

// The six gradient presets (top-left to bottom-right, four colours each).
const std::array<ChatGradient, 6> &chatBackgroundGradients();

// The chosen background, read from the preferences when created and written
// by the two setters.
class ChatBackgroundNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kTypeKey = "chat_bg_type";
    static constexpr const char *kColorKey = "chat_bg_color";
    static constexpr const char *kImageKey = "chat_bg_image";
    static constexpr const char *kGradientIndexKey = "chat_bg_gradient_index";
    static constexpr int kDefaultGradientIndex = 3;

    const ChatBackground &state() const { return _state; }
    // Reads the stored choice (the provider does this once after creating).
    void _loadBackground();
    // A solid colour at once; then "chat_bg_type" and "chat_bg_color" are stored.
    void setSolidColor(QRgb color);
    // A gradient at once; then "chat_bg_type" and "chat_bg_gradient_index" are stored.
    void setGradient(const ChatGradient &gradient, int index);
    void dispose() { _disposed = true; }

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const ChatBackground &next);
    ChatBackground _state;
    bool _disposed = false;
};

extern const Provider<ChatBackgroundNotifier> chatBackgroundProvider;

} // namespace lirune::theme
