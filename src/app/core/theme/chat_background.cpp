/*
 * Holds the conversation background in memory and mirrors its two settable forms, solid colour and
 * gradient, to the preferences. The provider creates the notifier and loads the stored choice
 * before handing it out. Both setters build a fresh ChatBackground, pass it to setState, which
 * signals only a real change, and then write the type name beside the colour or the gradient
 * index. Once disposed, the notifier neither loads nor stores.
 */
#include "core/theme/chat_background.h"

#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

namespace lirune::theme {

// _loadBackground compares stored text with these names, so renaming one makes entries already
// saved match nothing and load as a gradient.
QString chatBackgroundTypeName(ChatBackgroundType type) {
    switch (type) {
    case ChatBackgroundType::solid: return QStringLiteral("solid");
    case ChatBackgroundType::gradient: return QStringLiteral("gradient");
    case ChatBackgroundType::image: return QStringLiteral("image");
    case ChatBackgroundType::pattern: return QStringLiteral("pattern");
    }
    return QStringLiteral("solid");
}

const std::array<ChatGradient, 6> &chatBackgroundGradients() {
    static const std::array<ChatGradient, 6> presets = {{
        {{0xFFDBDDBB, 0xFF88B884, 0xFF6BA587, 0xFFD5D88D}},
        {{0xFFFEC496, 0xFFDD6CB9, 0xFF962FBF, 0xFF4F5BD5}},
        {{0xFF94DAE9, 0xFFA3D4CF, 0xFF83BACD, 0xFFC4E1D9}},
        {{0xFFEEF1BD, 0xFFFCC89B, 0xFFF9AAA9, 0xFFFC8A8A}},
        {{0xFFE4B1D3, 0xFFC6A4E0, 0xFFA6B0E9, 0xFF9FD3E8}},
        {{0xFFF5D9A6, 0xFFF0B79A, 0xFFE89BAE, 0xFFD79BC9}},
    }};
    return presets;
}

// With no stored type the state keeps the default solid grey. The same default results for
// "pattern", and for "solid" or "image" without its colour or path, because `next` is then left as
// constructed.
void ChatBackgroundNotifier::_loadBackground() {
    if (_disposed) return;
    const Preferences &prefs = Preferences::instance();
    const auto type = prefs.getString(QString::fromLatin1(kTypeKey));
    if (!type) return;
    const auto color = prefs.getInt(QString::fromLatin1(kColorKey));
    const auto image = prefs.getString(QString::fromLatin1(kImageKey));
    const qint64 index = prefs.getInt(QString::fromLatin1(kGradientIndexKey)).value_or(kDefaultGradientIndex);
    // A name that is none of the four selects a gradient.
    ChatBackgroundType t = ChatBackgroundType::gradient;
    for (ChatBackgroundType c : {ChatBackgroundType::solid, ChatBackgroundType::gradient, ChatBackgroundType::image,
                                 ChatBackgroundType::pattern}) {
        if (chatBackgroundTypeName(c) == *type) t = c;
    }
    ChatBackground next;
    if (t == ChatBackgroundType::solid && color) {
        next.color = QRgb(quint32(*color));
    } else if (t == ChatBackgroundType::image && image) {
        next.type = ChatBackgroundType::image;
        next.color.reset();
        next.imagePath = *image;
    } else if (t == ChatBackgroundType::gradient) {
        next.type = ChatBackgroundType::gradient;
        next.color.reset();
        // Clamping keeps a stored index inside the six presets: 9 picks the last one, -1 the
        // first.
        next.gradient = chatBackgroundGradients()[size_t(std::clamp<qint64>(index, 0, 5))];
    }
    setState(next);
}

void ChatBackgroundNotifier::setSolidColor(QRgb color) {
    if (_disposed) return;
    ChatBackground next;
    next.color = color;
    setState(next);
    Preferences &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kTypeKey), QStringLiteral("solid"));
    // Going through quint32 keeps an opaque colour positive: 0xFFEDEDED is stored as 4293783021
    // and narrows back to the same value on loading.
    prefs.setInt(QString::fromLatin1(kColorKey), qint64(quint32(color)));
}

// Of the gradient only the index is stored, so `gradient` has to be the preset at `index` for the
// same one to return after a restart.
void ChatBackgroundNotifier::setGradient(const ChatGradient &gradient, int index) {
    if (_disposed) return;
    ChatBackground next;
    next.type = ChatBackgroundType::gradient;
    next.color.reset();
    next.gradient = gradient;
    setState(next);
    Preferences &prefs = Preferences::instance();
    prefs.setString(QString::fromLatin1(kTypeKey), QStringLiteral("gradient"));
    prefs.setInt(QString::fromLatin1(kGradientIndexKey), index);
}

void ChatBackgroundNotifier::setState(const ChatBackground &next) {
    if (next == _state) return;
    // Assigned before the signal, so that a slot reading state() gets the new background.
    _state = next;
    Q_EMIT stateChanged();
}

const Provider<ChatBackgroundNotifier> chatBackgroundProvider{"chatBackgroundProvider", [](AppContainer &) {
                                                                  auto n = makeQObject<ChatBackgroundNotifier>();
                                                                  n->_loadBackground();
                                                                  return n;
                                                              }};
const session::AccountChange chatBackgroundOfAccount{session::invalidating(chatBackgroundProvider)};


} // namespace lirune::theme
