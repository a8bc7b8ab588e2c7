#pragma once

#include <QString>
#include <QStringView>
#include <functional>

namespace lirune::i18n {

// One text of a view that stays open while the language may change (a sheet,
// a dialog, a menu): a key of the text table, a text made from the current
// texts, or a fixed text (a name, what the server said) that reads the same
// in every language. Reading it gives the text in the language now chosen;
// a view that holds LiveTexts reads them again after a change (LiveTexts::of
// (view)->onChange).
class LiveText {
public:
    LiveText() = default;
    LiveText(QString fixed) : _fixed(std::move(fixed)) {} // NOLINT: a fixed text stands in for a live one

    static LiveText key(QStringView key);
    // `make` runs at every reading (keep what it captures alive with it).
    static LiveText made(std::function<QString()> make);

    QString text() const;
    operator QString() const { return text(); } // NOLINT: read where a QString is wanted
    bool isEmpty() const { return text().isEmpty(); }
    // Whether the text follows the language (a key or a made text).
    bool isLive() const { return bool(_make); }

private:
    QString _fixed;
    std::function<QString()> _make;
};

} // namespace lirune::i18n
