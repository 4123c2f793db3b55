#!/usr/bin/env python3
"""Builds a runtime archive of about the given size for the update benchmark.

The tree looks like a game runtime: an executable, libraries, packs and media in a few
folders, file sizes spread from a few KiB to tens of MiB. About half of the archive is random
data (stored, as media and packed assets are) and the other half token-like data that deflate
shrinks to roughly 40 %. The zip command packs it. The same size and seed give the same tree.

With --tiny-files N it builds instead an archive of N tiny files (64 bytes to 1 KiB of the
token-like data, 500 to a folder), where the cost is in the entries rather than the bytes.

With --deep-folders N it builds an archive of 100 small files, each N folders deep
(tK/d/d/.../d/f.bin, no folder entries), where the cost is in the length of the names. Python's
zipfile writes it straight from the names (no tree, so --tree is not needed).

With --colliding N it builds an archive whose files meet the extraction's staging names:
bin/s.new.tmp, bin/s.1.new.tmp ... bin/s.N.new.tmp, then N files bin/s.e1 ... bin/s.eN, each
of which would be written as bin/s.new.tmp first, so each needs the first number that no
entry takes.

With --staging-folders SHAPE it builds an archive whose folders are named like staging files:
"300" gives 300 files about 4,000 bytes deep in folders named b.new.tmp (tK/b.new.tmp/...
/f.bin), "long1" one name and "long10" ten of 65,530 bytes of a.new.tmp folders, which pass
the path limit (the update fails, naming the first of them, after a first ordinary file).

Usage: make_runtime_archive.py (--size-mib N | --tiny-files N) --tree DIR --out FILE [--seed S]
       make_runtime_archive.py (--deep-folders N | --colliding N | --staging-folders SHAPE)
                               --out FILE
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import zipfile

MIB = 1 << 20
FOLDERS = ["bin", "data", "data/packs", "data/audio", "data/video", "shaders", "maps/city",
           "maps/island", "ui"]


def token_corpus(generator, size):
    """Text-like bytes: random tokens from a fixed vocabulary."""
    vocabulary = [generator.randbytes(generator.randint(3, 12)) for _ in range(2048)]
    parts = []
    length = 0
    while length < size:
        token = generator.choice(vocabulary)
        parts.append(token)
        length += len(token)
    return b"".join(parts)


def file_sizes(generator, budget, largest):
    """Sizes spread evenly on a log scale from 4 KiB to `largest`, adding up to `budget`."""
    sizes = []
    left = budget
    while left > 0:
        size = int(math.exp(generator.uniform(math.log(4096), math.log(largest))))
        size = min(size, left)
        sizes.append(size)
        left -= size
    return sizes


def write_random(path, generator, size):
    with open(path, "wb") as out:
        left = size
        while left > 0:
            chunk = min(left, 4 * MIB)
            out.write(generator.randbytes(chunk))
            left -= chunk


def write_compressible(path, generator, corpus, size):
    # Slices from random places of a corpus far larger than deflate's 32 KiB window, so the
    # data compresses by its content, not by repeating itself.
    with open(path, "wb") as out:
        left = size
        while left > 0:
            chunk = min(left, 256 * 1024)
            start = generator.randrange(0, len(corpus) - chunk)
            out.write(corpus[start:start + chunk])
            left -= chunk


def build_tree(tree, size_mib, seed):
    generator = random.Random(seed)
    corpus = token_corpus(generator, 8 * MIB)
    target = size_mib * MIB
    largest = max(64 * 1024, min(64 * MIB, target // 8))

    if os.path.exists(tree):
        shutil.rmtree(tree)
    for folder in FOLDERS:
        os.makedirs(os.path.join(tree, folder))

    write_compressible(os.path.join(tree, "Burnout_PC.exe"), generator, corpus,
                       min(16 * MIB, target // 16))
    count = 1
    # Stored (random) files end in .pak so that zip does not try to deflate them.
    for size in file_sizes(generator, int(target * 0.55), largest):
        folder = generator.choice(FOLDERS)
        write_random(os.path.join(tree, folder, "asset_%05d.pak" % count), generator, size)
        count += 1
    for size in file_sizes(generator, int(target * 1.05), largest):
        folder = generator.choice(FOLDERS)
        write_compressible(os.path.join(tree, folder, "part_%05d.dat" % count), generator, corpus,
                           size)
        count += 1
    return count


def build_tiny_tree(tree, count, seed):
    generator = random.Random(seed)
    corpus = token_corpus(generator, 1 * MIB)
    if os.path.exists(tree):
        shutil.rmtree(tree)
    for index in range(count):
        folder = os.path.join(tree, "data", "set_%03d" % (index // 500))
        if index % 500 == 0:
            os.makedirs(folder)
        size = generator.randint(64, 1024)
        start = generator.randrange(0, len(corpus) - size)
        with open(os.path.join(folder, "item_%05d.dat" % index), "wb") as out:
            out.write(corpus[start:start + size])
    return count


DEEP_FILES = 100


def write_named_archive(out, entries):
    """entries: (name, bytes) pairs, written by Python's zipfile in that order."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, (2024, 5, 6, 7, 8, 10))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return len(entries)


def build_deep_archive(out, depth):
    return write_named_archive(out, [
        ("t%d/" % index + "d/" * (depth - 1) + "f.bin", b"file %d at depth %d\n" % (index, depth))
        for index in range(DEEP_FILES)])


def build_colliding_archive(out, count):
    names = ["bin/s.new.tmp"] + ["bin/s.%d.new.tmp" % number for number in range(1, count + 1)]
    names += ["bin/s.e%d" % number for number in range(1, count + 1)]
    return write_named_archive(out, [(name, b"content of %s\n" % name.encode()) for name in names])


STAGING_FOLDER_SHAPES = ["300", "long1", "long10"]


def build_staging_folders_archive(out, shape):
    if shape == "300":
        entries = [("t%d/" % index + "b.new.tmp/" * 398 + "f.bin", b"file %d\n" % index)
                   for index in range(300)]
    else:
        entries = [("first.txt", b"an ordinary file\n")]
        for index in range(int(shape[len("long"):])):
            top = "c%d/" % index
            parts = (65530 - len(top) - len("f.txt")) // len("a.new.tmp/")
            entries.append((top + "a.new.tmp/" * parts + "f.txt", b"too long\n"))
    return write_named_archive(out, entries)


def main():
    parser = argparse.ArgumentParser()
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--size-mib", type=int)
    kind.add_argument("--tiny-files", type=int)
    kind.add_argument("--deep-folders", type=int)
    kind.add_argument("--colliding", type=int)
    kind.add_argument("--staging-folders", choices=STAGING_FOLDER_SHAPES)
    parser.add_argument("--tree")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=2024)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    if os.path.exists(out):
        os.remove(out)

    if args.deep_folders or args.colliding or args.staging_folders:
        if args.deep_folders:
            count = build_deep_archive(out, args.deep_folders)
        elif args.colliding:
            count = build_colliding_archive(out, args.colliding)
        else:
            count = build_staging_folders_archive(out, args.staging_folders)
        print("%s: %d files, %.1f MiB" % (out, count, os.path.getsize(out) / MIB))
        return
    if not args.tree:
        parser.error("--tree is needed")
    if args.tiny_files:
        count = build_tiny_tree(args.tree, args.tiny_files, args.seed)
    else:
        count = build_tree(args.tree, args.size_mib, args.seed)
    subprocess.run(["zip", "-q", "-r", "-X", "-n", ".pak", out, "."], cwd=args.tree, check=True)
    print("%s: %d files, %.1f MiB" % (out, count, os.path.getsize(out) / MIB))


if __name__ == "__main__":
    main()
