#!/usr/bin/env python3
# Which work the slowest frames of conversation_bench did, from a profile
# taken with the monotonic clock:
#   perf record -F 499 -k mono --call-graph dwarf,8192 -o perf.data build-bench/bench/bin/conversation_bench > bench.out
#   perf script -i perf.data -F pid,tid,time,ip,sym,dso > perf.txt
#   bench/slow_frames_perf.py bench.out perf.txt
# For each "slow-frame" line of the bench (its CLOCK_MONOTONIC window), the
# UI thread's samples in that window: the functions they stood in (self) and
# the application's and Qt's painting/text/image functions on their stacks
# (inclusive). The "p99-frame" lines (frames ranked around p99) are too short
# for a profile each: their samples are summed into one report at the end.
import collections
import re
import sys

KEEP = ('lirune', 'QPainter', 'QFont', 'QImage', 'QText', 'FT_', 'hb_', 'sqlite')


def read_frames(path, prefix='slow-frame'):
    frames = []
    for line in open(path):
        if line.startswith(prefix):
            m = re.search(r'mono ([\d.]+) ([\d.]+)', line)
            frames.append((float(m.group(1)), float(m.group(2)), line.strip()))
    return frames


def read_samples(path):
    header = re.compile(r'^\s*(\d+)/(\d+)\s+([\d.]+):')
    samples, cur = [], None
    for line in open(path, errors='replace'):
        if not line.strip():
            if cur:
                samples.append(cur)
            cur = None
            continue
        m = header.match(line)
        if m and not line.startswith('\t'):
            if cur:
                samples.append(cur)
            cur = (int(m.group(1)), int(m.group(2)), float(m.group(3)), [])
            continue
        if cur is not None:
            parts = line.strip().split(' ', 1)
            rest = parts[1] if len(parts) > 1 else ''
            dm = re.match(r'(.*) \((.*)\)$', rest)
            sym, dso = (dm.group(1), dm.group(2)) if dm else (rest, '?')
            cur[3].append((re.sub(r'\+0x[0-9a-f]+$', '', sym), dso.split('/')[-1]))
    if cur:
        samples.append(cur)
    return samples


def short(sym, n=110):
    return re.sub(r'\(.*\)', '()', sym)[:n]


def report(title, inside, selfs=8, incls=14):
    print('\n' + title)
    print('  UI thread samples:', len(inside))
    own, within = collections.Counter(), collections.Counter()
    for s in inside:
        if s[3]:
            own[(short(s[3][0][0]), s[3][0][1])] += 1
        seen = set()
        for sym, _ in s[3]:
            name = short(sym)
            if any(k in sym for k in KEEP) and name not in seen:
                seen.add(name)
                within[name] += 1
    for (sym, dso), n in own.most_common(selfs):
        print('   self %4d  %s [%s]' % (n, sym, dso))
    for sym, n in within.most_common(incls):
        print('   incl %4d  %s' % (n, sym))


def main():
    frames = read_frames(sys.argv[1])
    around = read_frames(sys.argv[1], 'p99-frame')
    ui = [s for s in read_samples(sys.argv[2]) if s[0] == s[1]]  # the main thread
    for t0, t1, line in frames:
        report(line, [s for s in ui if t0 <= s[2] <= t1])
    if around:
        inside = [s for s in ui if any(t0 <= s[2] <= t1 for t0, t1, _ in around)]
        report('%d frames ranked around p99, together' % len(around), inside, 20, 40)


if __name__ == '__main__':
    main()
