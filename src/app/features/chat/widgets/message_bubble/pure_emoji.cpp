/*
 * Tells whether a text consists of one to three emoji and nothing else. detectPureEmoji() trims
 * it, has graphemeClusters() split it into what a reader sees as single characters, and gives up
 * at the first cluster isEmoji() refuses. Counting clusters rather than code units lets a joined
 * sequence count as one.
 */
#include "features/chat/widgets/message_bubble/pure_emoji.h"

#include <unicode/ubrk.h>

namespace lirune {

QStringList graphemeClusters(const QString &text) {
    QStringList out;
    if (text.isEmpty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()),
                                   int32_t(text.size()), &status);
    if (U_FAILURE(status) || !it) {
        if (it) ubrk_close(it);
        // Without ICU's rules: one code point each.
        for (int i = 0; i < text.size();) {
            const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            out << text.mid(i, n);
            i += n;
        }
        return out;
    }
    int32_t start = ubrk_first(it);
    // ICU's boundaries are UTF-16 offsets, the same units QString::mid() takes.
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
        out << text.mid(start, end - start);
    ubrk_close(it);
    return out;
}

// Judges a cluster by its first code point alone. A joined family passes through its first person,
// while a keycap fails because it starts with a plain digit.
bool isEmoji(const QString &cluster) {
    if (cluster.isEmpty()) return false;
    const char32_t c = cluster.at(0).isHighSurrogate() && cluster.size() > 1
                           ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                           : char32_t(cluster.at(0).unicode());
    const auto in = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
    return in(0x1F300, 0x1F9FF) || in(0x2600, 0x26FF) || in(0x2700, 0x27BF) || in(0xFE00, 0xFE0F) ||
           in(0x1F600, 0x1F64F) || in(0x1F680, 0x1F6FF) || in(0x1F1E0, 0x1F1FF);
}

std::optional<EmojiInfo> detectPureEmoji(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QStringList clusters = graphemeClusters(trimmed);
    if (clusters.size() > 3) return std::nullopt;
    for (const QString &c : clusters)
        if (!isEmoji(c)) return std::nullopt;
    return EmojiInfo{clusters, int(clusters.size())};
}

} // namespace lirune
