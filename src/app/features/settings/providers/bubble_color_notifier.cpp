#include "features/settings/providers/bubble_color_notifier.h"

#include "core/services/storage/preferences.h"

namespace lirune {

void BubbleColorNotifier::_loadColors() {
    const Preferences &prefs = Preferences::instance();
    _presetIndex = int(prefs.getInt(QString::fromLatin1(kPresetIndexKey)).value_or(0));
    const auto out = prefs.getInt(QString::fromLatin1(kOutgoingKey));
    const auto in = prefs.getInt(QString::fromLatin1(kIncomingKey));
    if (!out && !in) return;
    BubbleColors next;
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

void BubbleColorNotifier::setPresetIndex(int index) {
    _presetIndex = index;
    Preferences::instance().setInt(QString::fromLatin1(kPresetIndexKey), index);
}

void BubbleColorNotifier::setState(const BubbleColors &next) {
    if (next == _state) return;
    _state = next;
    Q_EMIT stateChanged();
}

const Provider<BubbleColorNotifier> bubbleColorProvider{"bubbleColorProvider", [](AppContainer &) {
                                                            auto n = makeQObject<BubbleColorNotifier>();
                                                            n->_loadColors();
                                                            return n;
                                                        }};

} // namespace lirune
