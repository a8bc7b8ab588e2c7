#pragma once

#include <QString>

namespace lirune::pinyin {

// The toneless pinyin of one Han character in lower case ("张" → "zhang");
// empty for any other character or one without a reading.
QString ofChar(QChar c);
// True for the Han characters that have a pinyin reading here (U+4E00–U+9FA5).
bool isHan(QChar c);
// The full pinyin of a text: each Han character's syllable, joined without a
// separator; every other character stays as it is ("张三" → "zhangsan").
QString full(const QString &text);
// The first letter of each Han character's syllable; every other character
// stays as it is ("张三" → "zs").
QString initials(const QString &text);

} // namespace lirune::pinyin
