/*
 * Holds the two bubble fills in memory and mirrors every change into the preferences. The provider
 * loads the stored values before it hands the notifier out, so a reader sees the stored colours
 * from its first read. Both colour setters pass through setState, which signals only a real
 * change, and write their preference afterwards. The preset index travels beside the colours
 * without a signal of its own.
 */
#include "shared/providers/bubble_color_notifier.h"

#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

namespace lirune {

void BubbleColorNotifier::_loadColors() {
    const Preferences &prefs = Preferences::instance();
    _presetIndex = int(prefs.getInt(QString::fromLatin1(kPresetIndexKey)).value_or(0));
    const auto out = prefs.getInt(QString::fromLatin1(kOutgoingKey));
    const auto in = prefs.getInt(QString::fromLatin1(kIncomingKey));
    // With neither colour stored, the defaults stay and nothing is signalled; the preset index is
    // already read by then. If just one is stored, the other keeps its default from BubbleColors.
    if (!out && !in) return;
    BubbleColors next;
    // Colours are stored as the unsigned 32-bit value widened to 64 bits: 0xFFEFFEDD is kept as
    // 4293918429 and narrowed back here.
    if (out) next.outgoing = QRgb(quint32(*out));
    if (in) next.incoming = QRgb(quint32(*in));
    setState(next);
}

void BubbleColorNotifier::setOutgoingColor(QRgb color) {
    BubbleColors next = _state;
    next.outgoing = color;
    setState(next);
    Preferences::instance().setInt(QString::fromLatin1(kOutgoingKey), qint64(quint32(color)));
}

void BubbleColorNotifier::setIncomingColor(QRgb color) {
    BubbleColors next = _state;
    next.incoming = color;
    setState(next);
    Preferences::instance().setInt(QString::fromLatin1(kIncomingKey), qint64(quint32(color)));
}

// Neither changes the colours nor emits stateChanged, so applying a preset also takes calls to the
// two colour setters.
void BubbleColorNotifier::setPresetIndex(int index) {
    _presetIndex = index;
    Preferences::instance().setInt(QString::fromLatin1(kPresetIndexKey), index);
}

void BubbleColorNotifier::setState(const BubbleColors &next) {
    if (next == _state) return;
    _state = next;
    Q_EMIT stateChanged();
}

const std::array<BubbleColors, 20> &bubbleColorPresets() {
    static const std::array<BubbleColors, 20> presets{{
        {0xFFEFFEDD, 0xFFFFFFFF}, {0xFFD6EAF8, 0xFFF8F9FA}, {0xFFE8DAEF, 0xFFF5EEF8}, {0xFFD5F5E3, 0xFFF0FFF0},
        {0xFFC7D2FE, 0xFFF1F5F9}, {0xFFA7F3D0, 0xFFF0FDF4}, {0xFFFBCFE8, 0xFFFDF2F8}, {0xFFFDE68A, 0xFFFFFBEB},
        {0xFFFFD5CD, 0xFFFFF5F3}, {0xFFB2F5EA, 0xFFF0FDFA}, {0xFFDDD6FE, 0xFFF5F3FF}, {0xFFFEF3C7, 0xFFFFFBEB},
        {0xFF93C5FD, 0xFFEFF6FF}, {0xFF86EFAC, 0xFFECFDF5}, {0xFFFED7AA, 0xFFFFF7ED}, {0xFFF9A8D4, 0xFFFCE7F3},
        {0xFFF1F5F9, 0xFFFFFFFF}, {0xFFE2E8F0, 0xFFF8FAFC}, {0xFFE7E5E4, 0xFFFAFAF9}, {0xFFD4D4D8, 0xFFF4F4F5},
    }};
    return presets;
}

const Provider<BubbleColorNotifier> bubbleColorProvider{"bubbleColorProvider", [](AppContainer &) {
                                                            auto n = makeQObject<BubbleColorNotifier>();
                                                            n->_loadColors();
                                                            return n;
                                                        }};
const session::AccountChange bubbleColorsOfAccount{session::invalidating(bubbleColorProvider)};


} // namespace lirune
