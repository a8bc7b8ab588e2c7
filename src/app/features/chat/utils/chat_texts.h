#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>

namespace lirune::chat_texts {

// The text of `key` in the language now chosen.
QString text(QStringView key);
// The text of a count: `key` with %1 as the count; English picks `key`_one
// for exactly one.
QString count(QStringView key, qint64 n);
// Runs apply now and again after every language change while owner lives
// (views that set their texts once when built).
void follow(QObject *owner, std::function<void()> apply);
// Runs refresh after every language change while owner lives.
void onChange(QObject *owner, std::function<void()> refresh);
// Whether the language now chosen is English (for numbers written in 万).
bool english();

} // namespace lirune::chat_texts
