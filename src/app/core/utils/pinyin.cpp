/*
 * Turns Han characters into toneless lower-case pinyin with ICU and passes other characters
 * through. full() and initials() share one walk, which cuts the text into runs of Han characters
 * and asks for the syllables of a whole run, so that neighbours can decide a reading. A run whose
 * syllables do not match its characters in number is read again one character at a time through
 * ofChar(). The transliterator and the caches are thread_local, so no lock is needed, but a second
 * thread builds its own.
 */
#include "core/utils/pinyin.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace lirune::pinyin {
namespace {

// One transliterator for the thread that converts (the GUI thread); readings
// are remembered since names repeat the same few thousand characters.
QString pinyinTransliterate(const QString &text) {
    // Built on the first call in a thread. A failed creation stays null for that thread: readings
    // are then empty, and full() and initials() give the text back unchanged.
    thread_local std::unique_ptr<icu::Transliterator> translit = [] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString("Han-Latin; Latin-ASCII; Lower"), UTRANS_FORWARD, err));
        return U_SUCCESS(err) ? std::move(t) : nullptr;
    }();
    if (!translit) return {};
    icu::UnicodeString s(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    translit->transliterate(s);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(s.getBuffer()), s.length());
}

QString pinyinLettersOnly(const QString &text) {
    QString letters;
    for (QChar ch : text)
        if (ch >= u'a' && ch <= u'z') letters.append(ch);
    return letters;
}

// The syllables of a run of Han characters, read together so that words keep
// their reading (重庆 → chong qing); one per character, empty when a character
// has none.
QStringList pinyinSyllablesOfRun(const QString &run) {
    thread_local QHash<QString, QStringList> cache;
    auto it = cache.constFind(run);
    if (it != cache.constEnd()) return *it;
    QStringList syllables;
    for (const QString &part : pinyinTransliterate(run).split(u' ', Qt::SkipEmptyParts))
        syllables << pinyinLettersOnly(part);
    // pinyinWalk() indexes the syllables by character, so the counts must agree. Two characters
    // that came back as one part would shift the later readings; ofChar() gives exactly one entry
    // per character, empty ones included.
    if (syllables.size() != run.size()) {
        syllables.clear();
        for (QChar c : run) syllables << ofChar(c);
    }
    // Runs can be any length and wording, so the cache is dropped whole once it holds more than
    // 4096 of them.
    if (cache.size() > 4096) cache.clear();
    cache.insert(run, syllables);
    return syllables;
}

// Calls fn(syllable-or-empty, character) for each character of the text.
template <typename Fn>
void pinyinWalk(const QString &text, Fn &&fn) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isHan(text[i])) {
            fn(QString(), text[i]);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isHan(text[end])) ++end;
        const QString run = text.mid(i, end - i);
        const QStringList syllables = pinyinSyllablesOfRun(run);
        for (qsizetype k = 0; k < run.size(); ++k) fn(syllables[k], run[k]);
        i = end;
    }
}

} // namespace

bool isHan(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; }

QString ofChar(QChar c) {
    if (!isHan(c)) return {};
    thread_local QHash<char16_t, QString> cache;
    auto it = cache.constFind(c.unicode());
    if (it != cache.constEnd()) return *it;
    const QString reading = pinyinLettersOnly(pinyinTransliterate(QString(c)));
    cache.insert(c.unicode(), reading);
    return reading;
}

QString full(const QString &text) {
    QString out;
    out.reserve(text.size() * 3);
    pinyinWalk(text, [&out](const QString &reading, QChar c) {
        if (reading.isEmpty()) out.append(c);
        else out.append(reading);
    });
    return out;
}

QString initials(const QString &text) {
    QString out;
    out.reserve(text.size());
    pinyinWalk(text, [&out](const QString &reading, QChar c) { out.append(reading.isEmpty() ? c : reading.front()); });
    return out;
}

} // namespace lirune::pinyin
