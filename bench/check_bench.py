#!/usr/bin/env python3
"""virelo check against virelo inspect on a definition full of unknown words,
timed as a user runs them: a process per run, wall time, median and min-max.

  bench/check_bench.py build/tools/virelo/virelo                  # 20 MB, 5 runs each
  bench/check_bench.py build/tools/virelo/virelo --mb 5 --runs 9
  bench/check_bench.py NEW/virelo --baseline OLD/virelo           # the same file, both builds in turn

The file is one detail band followed by lines of words no clause is near (so
every token is measured for a suggestion and almost none is shown), with a
misspelt clause every 1,000 lines (so suggestions are still made). The target:
check within 2x of inspect on the same file.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

# Letters that keep the words away from BANDA and CAMPO, whose slips would
# mute the rest of the band; near enough to the clauses to be measured.
LETTERS = 'EFGHIJKLQRSTUVWXYZ'


def write(path, size):
    rng = random.Random(25)
    with open(path, 'w') as f:
        f.write('MEDIDA MILIMETROS\nBANDA VENTA DETALLE ALTO 5\n')
        written, line = 0, 0
        while written < size:
            line += 1
            words = [''.join(rng.choice(LETTERS) for _ in range(rng.randint(4, 10))) for _ in range(10)]
            if line % 1000 == 0:
                words = ['JUNTOS'] + words  # did you mean 'JUNTO'?
            text = ' '.join(words) + '\n'
            f.write(text)
            written += len(text)


def run(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode not in (0, 1, 2):
        sys.exit('%s exited %d' % (' '.join(command), done.returncode))
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('virelo')
    parser.add_argument('--baseline', help='another build of virelo, timed on the same file')
    parser.add_argument('--mb', type=float, default=20)
    parser.add_argument('--runs', type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'unknown.rep')
        write(path, int(args.mb * 1_000_000))
        commands = {'check': [args.virelo, 'check', path], 'inspect': [args.virelo, 'inspect', path]}
        if args.baseline:
            commands['baseline check'] = [args.baseline, 'check', path]
        times = {name: [] for name in commands}
        for command in commands.values():
            run(command)  # warm-up: the file in the page cache
        for _ in range(args.runs):
            for name, command in commands.items():  # in turn, so drift hits all alike
                times[name].append(run(command))
        print('%.0f MB, %d runs each: wall seconds, median (min-max)' % (args.mb, args.runs))
        for name, t in times.items():
            print('  %-15s %.3f (%.3f-%.3f)' % (name, statistics.median(t), min(t), max(t)))
        ratios = [c / i for c, i in zip(times['check'], times['inspect'])]
        print('  check / inspect %.2f (%.2f-%.2f), target at most 2' %
              (statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == '__main__':
    main()
