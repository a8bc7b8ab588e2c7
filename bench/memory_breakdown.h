#pragma once

#include <QFile>
#include <malloc.h>
#include <string>

// Where the resident memory of this process lies: what malloc hands out
// (in use), what it holds freed but not returned (fragmentation and arena
// tops), and the resident pages of the rest (anonymous mappings beyond the
// heap, file pages such as fonts and libraries).
namespace lirune::bench {

struct MemoryBreakdown {
    double rssMiB = 0;        // all resident pages
    double anonymousMiB = 0;  // resident anonymous pages (heap, arenas, image buffers, stacks)
    double fileMiB = 0;       // resident file-backed pages (libraries, fonts, the database)
    double heapInUseMiB = 0;  // malloc: allocated and not freed (mmapped blocks included)
    double heapFreeMiB = 0;   // malloc: freed, still held by the arenas
    double heapMmappedMiB = 0; // malloc: of the in-use bytes, blocks in their own mappings

    static MemoryBreakdown now() {
        MemoryBreakdown m;
        QFile f(QStringLiteral("/proc/self/smaps_rollup"));
        if (f.open(QIODevice::ReadOnly)) {
            const auto kib = [](const QByteArray &line) {
                return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024.0;
            };
            for (const QByteArray &line : f.readAll().split('\n')) {
                if (line.startsWith("Rss:")) m.rssMiB = kib(line);
                else if (line.startsWith("Anonymous:")) m.anonymousMiB = kib(line);
            }
            m.fileMiB = m.rssMiB - m.anonymousMiB;
        }
        const struct mallinfo2 mi = mallinfo2();
        constexpr double kMiB = 1024.0 * 1024.0;
        m.heapInUseMiB = double(mi.uordblks + mi.hblkhd) / kMiB;
        m.heapFreeMiB = double(mi.fordblks) / kMiB;
        m.heapMmappedMiB = double(mi.hblkhd) / kMiB;
        return m;
    }
};

// One figure line per part, named `<prefix>_<part>`.
template <typename PrintFigure>
void printMemoryBreakdown(const std::string &prefix, const MemoryBreakdown &m, PrintFigure print) {
    print(prefix + "_anonymous", m.anonymousMiB, "MiB");
    print(prefix + "_file_backed", m.fileMiB, "MiB");
    print(prefix + "_heap_in_use", m.heapInUseMiB, "MiB");
    print(prefix + "_heap_in_use_mmapped", m.heapMmappedMiB, "MiB");
    print(prefix + "_heap_free_held", m.heapFreeMiB, "MiB");
}

// The same parts as they grew from `before` to `after`, named `<prefix>_<part>`.
template <typename PrintFigure>
void printMemoryGrowth(const std::string &prefix, const MemoryBreakdown &before, const MemoryBreakdown &after,
                       PrintFigure print) {
    print(prefix + "_rss", after.rssMiB - before.rssMiB, "MiB");
    print(prefix + "_anonymous", after.anonymousMiB - before.anonymousMiB, "MiB");
    print(prefix + "_file_backed", after.fileMiB - before.fileMiB, "MiB");
    print(prefix + "_heap_in_use", after.heapInUseMiB - before.heapInUseMiB, "MiB");
    print(prefix + "_heap_in_use_mmapped", after.heapMmappedMiB - before.heapMmappedMiB, "MiB");
    print(prefix + "_heap_free_held", after.heapFreeMiB - before.heapFreeMiB, "MiB");
}

} // namespace lirune::bench
