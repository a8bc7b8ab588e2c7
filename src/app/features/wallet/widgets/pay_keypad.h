#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

// The on-screen keypad of the pay password: rows "1" "2" "3", "4" "5" "6",
// "7" "8" "9", and an empty place, "0" and a delete key. Amounts put a "."
// key in the empty place. Each press reports its key text ("0".."9", "." or
// "delete"). The physical keyboard is not read: the keys take no focus.
class PayKeypad final : public QWidget {
public:
    static constexpr const char *kDelete = "delete";

    enum class Layout { digits, decimal };

    explicit PayKeypad(QWidget *parent = nullptr) : PayKeypad(Layout::digits, parent) {}
    explicit PayKeypad(Layout layout, QWidget *parent = nullptr);
    std::function<void(const QString &key)> onKey;
    // The key's button ("key_0" .. "key_9", "key_.", "key_delete"), for tests and focus rules.
    QWidget *key(const QString &key) const;
};

} // namespace lirune
