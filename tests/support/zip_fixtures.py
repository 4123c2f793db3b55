#!/ usr / bin / env python3
"""Builds the ZIP archives that the archive tests read.

The archives are made by tools the launcher does not share code with: the zip command and
Python's zipfile module. Faults (bad checksums, broken deflate data, NUL bytes in names) are
patched into the bytes those tools wrote. Every run gives the same archives, except for the
12 random bytes that zip puts at the head of an encrypted entry (they never decide a result).

Usage: zip_fixtures.py OUTPUT_FOLDER
"""

import os
import random
import struct
import subprocess
import sys
import warnings
import zipfile

MOMENT = (2024, 5, 6, 7, 8, 10)  # entry time for zipfile
STAMP = 1715000000  # file time of the zip command's sources
FIRST_TEXT = b"extracted before the failure\n"


def random_bytes(seed, size):
    return random.Random(seed).randbytes(size)


def text_bytes(seed, size):
    """Compressible but not trivially repetitive text."""
    words = [b"burnout", b"paradise", b"runtime", b"vellomar", b"junkyard", b"crash", b"boost",
             b"takedown", b"\r\n", b"road", b"rules", b"0xff", b"licence"]
    generator = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += generator.choice(words) + b" "
    return bytes(out[:size])

#The runtime tree packed by the zip command, in archive order.None marks a directory.
RUNTIME_TREE = [
    ("Burnout_PC.exe", text_bytes(1, 120 * 1024)),
    ("bin", None),
    ("bin/game.dll", text_bytes(2, 200 * 1024)),
    ("bin/config.ini", b"[Runtime]\r\nShipped=1\r\n"),
    ("data", None),
    ("data/assets.bin", random_bytes(3, 150 * 1024)),
    ("data/pack.tar.gz", random_bytes(4, 5 * 1024)),
    ("empty_dir", None),
    ("Mods", None),
    ("Mods/a.txt", b"runtime copy of a mod file\n"),
    ("memcard", None),
    ("memcard/Profile.sav", b"runtime copy of a save\n"),
    ("CONFIG.INI", b"[Graphics]\r\nFromRuntime=1\r\n"),
    ("launcher.json", b'{"from_runtime": true}'),
    (".vellomar-runtime.json", b'{"version": "from the archive"}'),
    ("README", b"Vellomar runtime\n"),
]


def entry_info(name, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, MOMENT)
    info.compress_type = method
    if name.endswith("/"):
        info.external_attr = (0o40755 << 16) | 0x10
    else:
        info.external_attr = 0o644 << 16
    return info


def write_zipfile(path, entries):
    """entries: (name, bytes, method); a name ending in "/" is a directory."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, method in entries:
            archive.writestr(entry_info(name, method), data)


def patch(path, old, new, expected_count):
    data = open(path, "rb").read()
    assert data.count(old) == expected_count, (path, old, data.count(old))
    open(path, "wb").write(data.replace(old, new))


def central_entries(data):
    """(offset of the central header, name) for each central directory entry."""
    result = []
    position = data.find(b"PK\x01\x02")
    while position >= 0 and data[position:position + 4] == b"PK\x01\x02":
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, position + 28)
        name = data[position + 46:position + 46 + name_length]
        result.append((position, name))
        position += 46 + name_length + extra_length + comment_length
    return result


def local_data_offset(data, header_offset):
    name_length, extra_length = struct.unpack_from("<HH", data, header_offset + 26)
    return header_offset + 30 + name_length + extra_length


# Where the two headers of an entry hold one of its sizes: (local header, central header).
COMPRESSED_SIZE = (18, 20)
UNCOMPRESSED_SIZE = (22, 24)


def announce_size(data, info, field, size):
    """Writes `size` into the size `field` of both headers of the entry `info` describes."""
    local, central = field
    packed = struct.pack("<I", size)
    data[info.header_offset + local:info.header_offset + local + 4] = packed
    positions = [p for p, name in central_entries(data) if name == info.filename.encode()]
    assert len(positions) == 1, (info.filename, len(positions))
    data[positions[0] + central:positions[0] + central + 4] = packed


def info_of(path, name):
    with zipfile.ZipFile(path) as archive:
        return archive.getinfo(name)


def make_source_tree(root, tree):
    for name, data in tree:
        path = os.path.join(root, name)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path) or root, exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            os.utime(os.path.join(folder, name), (STAMP, STAMP))


def run_zip(arguments, cwd, stdout=None):
#zip writes local times; a fixed zone keeps the bytes the same everywhere.
    environment = dict(os.environ, TZ="UTC")
    subprocess.run(["zip", "-q", "-X"] + arguments, cwd=cwd, env=environment, check=True,
                   stdout=stdout)


def build_runtime_archives(out):
    source = os.path.join(out, "runtime_src")
    make_source_tree(source, RUNTIME_TREE)
    names = [name for name, _ in RUNTIME_TREE]

#Seekable output : sizes and checksums in the local headers;.bin files stored.
    plain = os.path.join(out, "runtime_zip.zip")
    run_zip(["-n", ".bin", plain] + names, cwd=source)
    with zipfile.ZipFile(plain) as archive:
        methods = {info.compress_type for info in archive.infolist() if not info.is_dir()}
        assert methods == {zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED}, methods
        assert [info.filename.rstrip("/") for info in archive.infolist()] == names

#Output into a pipe : zip cannot seek back, so each entry ends in a data descriptor.
    streamed = os.path.join(out, "runtime_streamed.zip")
    with open(streamed, "wb") as target:
        process = subprocess.Popen(["zip", "-q", "-X", "-n", ".bin", "-"] + names, cwd=source,
                                   env=dict(os.environ, TZ="UTC"), stdout=subprocess.PIPE)
        for chunk in iter(lambda: process.stdout.read(65536), b""):
            target.write(chunk)
        assert process.wait() == 0
    with zipfile.ZipFile(streamed) as archive:
        files = [info for info in archive.infolist() if not info.is_dir()]
        assert all(info.flag_bits & 0x08 for info in files), "no data descriptors"

#The same archive cut short : no end - of - central - directory record.
    data = open(plain, "rb").read()
    open(os.path.join(out, "truncated.zip"), "wb").write(data[:len(data) // 2])


def build_hostile_archive(out):
    names = [
        "../x.dll",
        "/x.dll",
        "C:/x.dll",
        "c:x.dll",
        "a\\..\\..\\x.dll",
        "..\\x.dll",
        "\\\\server\\share\\x.dll",
        "\\x.dll",
        "sub/../../x.dll",
        "evil.dll#.txt",  # the "#" becomes a NUL below
        "./",
        "a/..",
        "inner/./deep/../kept.txt",
        "ok.txt",
    ]
    path = os.path.join(out, "hostile.zip")
    write_zipfile(path, [(name, b"" if name.endswith("/") else b"payload of " +
                          name.encode(), zipfile.ZIP_DEFLATED) for name in names])
    patch(path, b"evil.dll#.txt", b"evil.dll\x00.txt", 2)
    with zipfile.ZipFile(path) as archive:
        stored = [info.orig_filename for info in archive.infolist()]
        assert stored[:9] == names[:9], stored  # the names went in unchanged


def build_failing_archives(out):
    first = ("first.txt", FIRST_TEXT, zipfile.ZIP_DEFLATED)
    second_text = b"archive copy of a.txt\n"

#A flipped byte in stored data.
    path = os.path.join(out, "bad_crc_stored.zip")
    write_zipfile(path, [first, ("a.txt", second_text, zipfile.ZIP_STORED)])
    patch(path, b"archive copy", b"archive cOpy", 1)

    # A record of the new release first, then the same flipped byte.
    path = os.path.join(out, "record_then_bad_crc.zip")
    record = (b'{\n  "version": "2.0.0",\n  "sha256": "",\n  "installed_at": '
              b'"2025-06-01T00:00:00+00:00"\n}')
    write_zipfile(path, [(".vellomar-runtime.json", record, zipfile.ZIP_DEFLATED),
                         ("a.txt", second_text, zipfile.ZIP_STORED)])
    patch(path, b"archive copy", b"archive cOpy", 1)

#Sound deflate data under a wrong checksum.
    path = os.path.join(out, "bad_crc_deflated.zip")
    write_zipfile(path, [first, ("a.txt", text_bytes(5, 30 * 1024), zipfile.ZIP_DEFLATED)])
    crc = info_of(path, "a.txt").CRC
    patch(path, struct.pack("<I", crc), struct.pack("<I", crc ^ 0x5A5A5A5A), 2)

    # Stored bytes whose sizes both headers give as 0: the checksum is still that of the bytes.
    path = os.path.join(out, "zeroed_sizes_stored.zip")
    write_zipfile(path, [first, ("a.txt", text_bytes(16, 1000), zipfile.ZIP_STORED)])
    info = info_of(path, "a.txt")
    data = bytearray(open(path, "rb").read())
    announce_size(data, info, COMPRESSED_SIZE, 0)
    announce_size(data, info, UNCOMPRESSED_SIZE, 0)
    open(path, "wb").write(data)

#Deflate data starting with a block of the reserved type.
    path = os.path.join(out, "corrupt_deflate.zip")
    write_zipfile(path, [first, ("a.txt", text_bytes(6, 30 * 1024), zipfile.ZIP_DEFLATED)])
    data = bytearray(open(path, "rb").read())
    start = local_data_offset(data, info_of(path, "a.txt").header_offset)
    data[start:start + 2] = b"\xff\xff"
    open(path, "wb").write(data)

#A deflate stream cut in half : both headers announce half the compressed size.
    path = os.path.join(out, "incomplete_deflate.zip")
    write_zipfile(path, [first, ("a.txt", text_bytes(7, 30 * 1024), zipfile.ZIP_DEFLATED)])
    info = info_of(path, "a.txt")
    data = bytearray(open(path, "rb").read())
    announce_size(data, info, COMPRESSED_SIZE, info.compress_size // 2)
    open(path, "wb").write(data)

#bzip2 : a method outside stored and deflate.
    write_zipfile(os.path.join(out, "bzip2.zip"),
                  [first, ("a.txt", second_text * 50, zipfile.ZIP_BZIP2)])

#Traditional zip encryption on the second entry only.
    source = os.path.join(out, "encrypted_src")
    make_source_tree(source, [("first.txt", FIRST_TEXT), ("a.txt", second_text)])
    path = os.path.join(out, "encrypted.zip")
    run_zip([path, "first.txt"], cwd=source)
    run_zip(["-P", "secret", path, "a.txt"], cwd=source)
    with zipfile.ZipFile(path) as archive:
        flags = [info.flag_bits & 0x01 for info in archive.infolist()]
        assert flags == [0, 1], flags

    open(os.path.join(out, "not_a_zip.zip"), "wb").write(b"this is not an archive\n")


def build_small_archives(out):
    write_zipfile(os.path.join(out, "empty.zip"), [])
    # Names that are not text: "###" becomes the three bytes of a lone surrogate (which a Windows
    # name may hold), in a folder's name and in a file's.
    path = os.path.join(out, "odd_names.zip")
    write_zipfile(path, [("odd###/inside.txt", b"first", zipfile.ZIP_DEFLATED),
                         ("odd###.txt", b"second", zipfile.ZIP_STORED),
                         ("plain.txt", b"third", zipfile.ZIP_DEFLATED)])
    patch(path, b"odd###", b"odd\xed\xa0\x80", 4)
    write_zipfile(os.path.join(out, "skip_order.zip"),
                  [(name, b"content of " + name.encode(), zipfile.ZIP_DEFLATED)
                   for name in ["mods/a.dll", "config.ini", "x.txt", "y.txt"]])

#For the reader itself : an unsorted order, a directory, a multi - chunk entry, a name in a
#legacy code page(no UTF - 8 flag), one flagged as UTF - 8 and one holding a NUL byte.
    mid = text_bytes(8, 100 * 1024) + random_bytes(9, 100 * 1024)
    open(os.path.join(out, "reader_mid.bin"), "wb").write(mid)
    path = os.path.join(out, "reader.zip")
    write_zipfile(path, [
        ("zeta.txt", b"listed first\n", zipfile.ZIP_STORED),
        ("alpha/", b"", zipfile.ZIP_STORED),
        ("alpha/mid.bin", mid, zipfile.ZIP_DEFLATED),
        ("caf#.txt", b"code page name\n", zipfile.ZIP_DEFLATED),
        ("\u03bc.txt", b"utf-8 name\n", zipfile.ZIP_DEFLATED),
        ("nul#.txt", b"name with a NUL\n", zipfile.ZIP_DEFLATED),
    ])
    patch(path, b"caf#.txt", b"caf\x82.txt", 2)
    patch(path, b"nul#.txt", b"nul\x00.txt", 2)


def build_nul_name_archives(out):
    """ok.txt and evil<NUL>.txt, with their end records in other forms."""
    def plain():
        path = os.path.join(out, "nul_name.tmp")
        write_zipfile(path, [("ok.txt", b"ok\n", zipfile.ZIP_DEFLATED),
                             ("evil#.txt", b"evil\n", zipfile.ZIP_DEFLATED)])
        patch(path, b"evil#.txt", b"evil\x00.txt", 2)
        data = open(path, "rb").read()
        os.remove(path)
        end = len(data) - 22
        assert data[end:end + 4] == b"PK\x05\x06"
        count, size, offset = struct.unpack_from("<HII", data, end + 10)
        return data, end, count, size, offset

    # The ZIP64 form: a ZIP64 end record and its locator before an end record of placeholders.
    data, end, count, size, offset = plain()
    zip64_end = struct.pack("<4sQHHIIQQQQ", b"PK\x06\x06", 44, 45, 45, 0, 0, count, count, size,
                            offset)
    locator = struct.pack("<4sIQI", b"PK\x06\x07", 0, end, 1)
    placeholders = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                               0xFFFFFFFF, 0xFFFFFFFF, 0)
    open(os.path.join(out, "nul_name_zip64.zip"), "wb").write(
        data[:end] + zip64_end + locator + placeholders)

    # A second directory and end record in the archive's comment, after the real end record:
    # a copy of the directory whose first record names "o<NUL>.txt" under another checksum, and
    # whose second names "evil_.txt". The library reads the real one.
    data, end, count, size, offset = plain()
    decoy = bytearray(data[offset:offset + size])
    records = central_entries(bytes(decoy))
    assert [name for _, name in records] == [b"ok.txt", b"evil\x00.txt"]
    first, second = records[0][0], records[1][0]
    decoy[first + 46:first + 52] = b"o\x00.txt"
    struct.pack_into("<I", decoy, first + 16, 0x12345678)
    decoy[second + 46:second + 55] = b"evil_.txt"
    decoy_end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, count, count, size, len(data), 0)
    comment = bytes(decoy) + decoy_end
    open(os.path.join(out, "nul_name_decoy.zip"), "wb").write(
        data[:end + 20] + struct.pack("<H", len(comment)) + comment)


def build_parallel_archives(out):
    """Archives for what extracting several entries at once could get wrong."""
    # Many good entries around one faulty one, which is large so that the entries after it are
    # decoded while it still is. The later ones go partly into folders nothing earlier made.
    def good(i):
        folder = "early" if i < 20 else "late/deep%d" % (i % 3)
        return ("%s/file_%02d.txt" % (folder, i), text_bytes(100 + i, 20 * 1024),
                zipfile.ZIP_DEFLATED)

    make_source_tree(os.path.join(out, "parallel_src"),
                     [(name, data) for name, data, _ in (good(i) for i in range(60))])
    faulty_text = text_bytes(99, 3 * 1024 * 1024)
    for kind in ["bad_crc_deflated", "bad_crc_stored", "corrupt_deflate", "incomplete_deflate"]:
        method = zipfile.ZIP_STORED if kind == "bad_crc_stored" else zipfile.ZIP_DEFLATED
        entries = [good(i) for i in range(20)] + [("early/faulty.txt", faulty_text, method)]
        entries += [good(i) for i in range(20, 60)]
        path = os.path.join(out, "middle_%s.zip" % kind)
        write_zipfile(path, entries)
        info = info_of(path, "early/faulty.txt")
        data = bytearray(open(path, "rb").read())
        start = local_data_offset(data, info.header_offset)
        if kind.startswith("bad_crc"):
            crc = struct.pack("<I", info.CRC)
            assert data.count(crc) == 2
            data = data.replace(crc, struct.pack("<I", info.CRC ^ 0x5A5A5A5A))
        elif kind == "corrupt_deflate":
            # A block of the reserved type first.
            data[start:start + 2] = b"\xff\xff"
        else:
            # Both headers announce half the compressed size.
            announce_size(data, info, COMPRESSED_SIZE, info.compress_size // 2)
        open(path, "wb").write(data)

    # The same target twice, and two targets sharing one staging name (pack.new.tmp).
    warnings.filterwarnings("ignore", "Duplicate name")
    write_zipfile(os.path.join(out, "same_names.zip"), [
        ("a.txt", b"first copy of a.txt\n", zipfile.ZIP_DEFLATED),
        ("pack.dat", text_bytes(11, 200 * 1024), zipfile.ZIP_DEFLATED),
        ("pack.bin", random_bytes(12, 200 * 1024), zipfile.ZIP_STORED),
        ("A.TXT", b"upper-case name\n", zipfile.ZIP_DEFLATED),
        ("a.txt", b"second copy of a.txt\n", zipfile.ZIP_DEFLATED),
    ])

    # A folder's entry after the files inside it, and an empty folder last.
    write_zipfile(os.path.join(out, "folder_after_files.zip"), [
        ("d/f1.txt", b"f1\n", zipfile.ZIP_DEFLATED),
        ("d/sub/f2.txt", b"f2\n", zipfile.ZIP_DEFLATED),
        ("d/", b"", zipfile.ZIP_STORED),
        ("d/sub/", b"", zipfile.ZIP_STORED),
        ("e/", b"", zipfile.ZIP_STORED),
    ])

    # Nothing but a folder inside a folder.
    write_zipfile(os.path.join(out, "folder_in_folder.zip"),
                  [("outer/inner/", b"", zipfile.ZIP_STORED)])

    # A file x, then a file inside x as if it were a folder, then more.
    write_zipfile(os.path.join(out, "file_then_inside.zip"), [
        ("x", text_bytes(13, 300 * 1024), zipfile.ZIP_DEFLATED),
        ("x/y", b"inside x\n", zipfile.ZIP_DEFLATED),
        ("z.txt", b"after\n", zipfile.ZIP_DEFLATED),
        ("w/v.txt", b"after, in a new folder\n", zipfile.ZIP_DEFLATED),
    ])


def build_hostile_size_archives(out):
    """Archives that would make the launcher write far more than they hold."""
    first = ("first.txt", FIRST_TEXT, zipfile.ZIP_DEFLATED)
    # a.txt declares 1 KiB but holds 8 MiB (with the checksum of all of it): deflated, and
    # stored.
    big = text_bytes(14, 8 * 1024 * 1024)
    for name, method in [("lying_size_deflated.zip", zipfile.ZIP_DEFLATED),
                         ("lying_size_stored.zip", zipfile.ZIP_STORED)]:
        path = os.path.join(out, name)
        write_zipfile(path, [first, ("a.txt", big, method)])
        info = info_of(path, "a.txt")
        data = bytearray(open(path, "rb").read())
        announce_size(data, info, UNCOMPRESSED_SIZE, 1024)
        open(path, "wb").write(data)

    # 200 directory records over the stored bytes of one 256 KiB entry: first.txt, then
    # copy_000.txt to copy_199.txt all pointing at the data of copy_000.txt.
    path = os.path.join(out, "shared_data.zip")
    copies = 200
    write_zipfile(path, [first, ("copy_000.txt", bytes(256 * 1024), zipfile.ZIP_DEFLATED)])
    data = bytes(open(path, "rb").read())
    records = central_entries(data)
    assert [name for _, name in records] == [b"first.txt", b"copy_000.txt"]
    directory_start = records[0][0]
    end = data.find(b"PK\x05\x06")
    copy_record = data[records[1][0]:end]
    directory = data[directory_start:records[1][0]]
    for i in range(copies):
        directory += copy_record.replace(b"copy_000.txt", b"copy_%03d.txt" % i)
    tail = bytearray(data[end:])
    struct.pack_into("<HHII", tail, 8, copies + 1, copies + 1, len(directory), directory_start)
    archive = data[:directory_start] + directory + bytes(tail)
    open(path, "wb").write(archive)
    stored_total = info_of(path, "first.txt").compress_size + copies * info_of(
        path, "copy_000.txt").compress_size
    assert stored_total > len(archive)
    open(os.path.join(out, "shared_data.total"), "w").write(str(stored_total))


def build_self_replacing_archive(out):
    """An archive whose first entry lands on the downloaded archive's own name, and whose
    second lands on the partial download's.

    The first entry is another archive with the same names at the same places but other contents,
    so that any later entry read from it instead of the original shows. The files are over
    64 KiB each, large enough to go to the extraction's worker threads."""
    names = [".vellomar-runtime-update.zip", "./.vellomar-runtime-update.download.tmp"]
    names += ["files/file_%02d.txt" % i for i in range(60)]

    def archive_bytes(label):
        path = os.path.join(out, "self_replacing_inner.tmp")
        write_zipfile(path, [(name, b"%s copy of %s\n" % (label, name.encode()) * 2000,
                              zipfile.ZIP_DEFLATED) for name in names])
        data = open(path, "rb").read()
        os.remove(path)
        return data

    inner = archive_bytes(b"other")
    entries = [(names[0], inner, zipfile.ZIP_STORED), (names[1], b"partial", zipfile.ZIP_STORED)]
    entries += [(name, b"original copy of %s\n" % name.encode() * 2000,
                 zipfile.ZIP_DEFLATED) for name in names[2:]]
    write_zipfile(os.path.join(out, "self_replacing.zip"), entries)


def build_permission_archive(out):
    """Entries with the permission bits of the system they were made on."""
    entries = [
        # name, system that made the entry (3 Unix, 0 MS-DOS), external attributes (Unix keeps
        # st_mode in the upper half)
        ("Burnout_PC.exe", 3, 0o100644 << 16),
        ("tool.sh", 3, 0o100755 << 16),
        ("private.txt", 3, 0o100600 << 16),
        ("suid.bin", 3, 0o107777 << 16),  # set-user-ID, set-group-ID and sticky as well
        ("dos.txt", 0, 0x20),  # the archive bit of MS-DOS, no Unix mode
        ("unset.txt", 3, 0x20),  # made on Unix but with MS-DOS attributes only
    ]
    with zipfile.ZipFile(os.path.join(out, "permissions.zip"), "w") as archive:
        for name, system, attributes in entries:
            info = zipfile.ZipInfo(name, MOMENT)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = system
            info.external_attr = attributes
            archive.writestr(info, b"content of " + name.encode())


def build_name_archives(out):
    """Archives whose names meet the extraction's own names, or go very deep."""
    # bin/game.new.tmp is the staging name of bin/game.dll, and bin/game.1.new.tmp the next
    # one; before and after game.dll.
    named = [("bin/game.new.tmp", b"a file of the archive named game.new.tmp\n"),
             ("bin/game.1.new.tmp", b"a file of the archive named game.1.new.tmp\n"),
             ("bin/game.dll", text_bytes(15, 200 * 1024))]
    for label, entries in [("first", named), ("last", named[::-1])]:
        write_zipfile(os.path.join(out, "staging_names_%s.zip" % label),
                      [(name, data, zipfile.ZIP_DEFLATED) for name, data in entries])

    # Pairs of names that are one file on Windows, by letter case beyond ASCII (two of them
    # folders): the first of each pair large, so that its file is still on its way when the
    # second one's starts.
    write_zipfile(os.path.join(out, "case_beyond_ascii.zip"), [
        (name, data, zipfile.ZIP_DEFLATED) for first, second in [
            ("bin/\u00c4.dll", "bin/\u00e4.dll"), ("\u00dc/f.dll", "\u00fc/f.dll"),
            ("\u00c9.txt", "\u00e9.txt"), ("\u03a3.dat", "\u03c3.dat")]
        for name, data in [(first, text_bytes(16, 1024 * 1024)),
                           (second, ("last: " + second + "\n").encode())]])

    # Names of the runtime record's temporary files (POSIX and Windows forms), and near misses.
    write_zipfile(os.path.join(out, "record_temporaries.zip"), [
        (name, b"content of " + name.encode(), zipfile.ZIP_DEFLATED) for name in [
            "..vellomar-runtime.json.0123456789abcdef",
            "..VELLOMAR-Runtime.JSON.FEDCBA9876543210",
            ".vellomar-runtime.json.0123456789abcdef.tmp",
            ".Vellomar-Runtime.Json.FEDCBA9876543210.TMP",
            "bin/..vellomar-runtime.json.0123456789abcdef",
            "..vellomar-runtime.json.0123456789abcde",
            "kept.txt",
        ]])

    # 32 files 900 folders deep each (tK/d/d/.../d/f.bin), no folder entries: more than one
    # worker plans ahead, as many as sixteen do.
    write_zipfile(os.path.join(out, "deep_folders.zip"), [
        ("t%d/" % i + "d/" * 899 + "f.bin", b"file %d\n" % i, zipfile.ZIP_DEFLATED)
        for i in range(32)])
    # One file 1,500 new folders deep (3,005 characters), and one whose path passes 4,096
    # bytes between two ordinary files.
    write_zipfile(os.path.join(out, "very_deep.zip"), [
        ("d/" * 1500 + "f.txt", b"1,500 folders deep\n", zipfile.ZIP_DEFLATED)])
    # A name of 65,530 bytes, every folder in it named like a staging file, between two
    # ordinary files: its path passes the limit.
    write_zipfile(os.path.join(out, "staging_folders_too_long.zip"), [
        ("first.txt", FIRST_TEXT, zipfile.ZIP_DEFLATED),
        ("a.new.tmp/" * 6552 + "f.txt", b"too long\n", zipfile.ZIP_DEFLATED),
        ("after.txt", b"after\n", zipfile.ZIP_DEFLATED)])
    write_zipfile(os.path.join(out, "too_long.zip"), [
        ("first.txt", FIRST_TEXT, zipfile.ZIP_DEFLATED),
        ("d/" * 2100 + "f.txt", b"too deep\n", zipfile.ZIP_DEFLATED),
        ("after.txt", b"after\n", zipfile.ZIP_DEFLATED)])


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    build_runtime_archives(out)
    build_hostile_archive(out)
    build_failing_archives(out)
    build_small_archives(out)
    build_nul_name_archives(out)
    build_parallel_archives(out)
    build_permission_archive(out)
    build_hostile_size_archives(out)
    build_self_replacing_archive(out)
    build_name_archives(out)


if __name__ == "__main__":
    main()
