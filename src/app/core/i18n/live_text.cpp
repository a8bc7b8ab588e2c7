/*
 * Makes a keyed text a special case of a made one: the function owns a copy of the key and looks
 * it up at every reading.
 */
#include "core/i18n/live_text.h"

#include "core/i18n/current_texts.h"

namespace lirune::i18n {

LiveText LiveText::key(QStringView key) {
    return made([k = key.toString()] { return currentTexts().get(k); });
}

LiveText LiveText::made(std::function<QString()> make) {
    LiveText t;
    t._make = std::move(make);
    return t;
}

QString LiveText::text() const { return _make ? _make() : _fixed; }

} // namespace lirune::i18n
