#!/usr/bin/env python3
"""Makes zip archives for the extraction tests and the extraction benchmark with tools other
than our reader: Python's zipfile (stored, deflate, bzip2, LZMA, ZIP64), the 7zz tool (Deflate64,
encryption, PPMd) and, for XZ and Zstandard, entries whose headers are written here around data
that the xz and zstd programs compressed.

  zipgen.py fixtures DIR                      every test fixture, with the payloads they hold
  zipgen.py archive METHOD OUT PREFIX FILE... one archive of FILEs under PREFIX (benchmark)
"""
import io
import lzma
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
import zipfile

UNIX = 3
MODE_EXEC = 0o100755
MODE_FILE = 0o100644


def payload_core():
    """Data that exercises long distances (a block repeated 50 KB later) and long matches."""
    rnd = random.Random(1)
    noise = bytes(rnd.getrandbits(8) for _ in range(40000))
    text = b"".join(b"line %d of the release notes, %d times\n" % (i, i % 7) for i in range(300))
    return noise + text + noise + bytes(70000) + text * 5


def payload_cli():
    return b"".join(b"usage: lanvora-cli peer %d --json\n" % i for i in range(1500))


def crc_of(data):
    return zlib.crc32(data) & 0xFFFFFFFF


# --- archives written with headers of our own, around data compressed by outside programs ----

def compress_with(program, data):
    return subprocess.run(program, input=data, stdout=subprocess.PIPE, check=True).stdout


def write_zip(path, entries, comment=b""):
    """entries: dicts with name (bytes), method, data (compressed), crc, size, and optionally
    flags, made_by, external, comment."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        offset = len(out)
        flags = e.get("flags", 0)
        need = 63 if e["method"] in (93, 95) else 20
        fields = (need, flags, e["method"], 0, 0x21, e["crc"], len(e["data"]), e["size"], len(e["name"]))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, *fields, 0) + e["name"] + e["data"]
        c = e.get("comment", b"")
        central += struct.pack("<IH", 0x02014B50, e.get("made_by", (UNIX << 8) | 63))
        central += struct.pack("<HHHHHIIIHHHHHII", *fields, 0, len(c), 0, 0,
                               e.get("external", MODE_FILE << 16), offset)
        central += e["name"] + c
    cd_offset = len(out)
    out += central
    n = len(entries)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(central), cd_offset, len(comment)) + comment
    with open(path, "wb") as f:
        f.write(out)


def tool_entry(name, data, method, mode=MODE_FILE):
    program = {95: ["xz", "--format=xz", "-c"], 93: ["zstd", "-q", "-c"]}[method]
    return {"name": name, "method": method, "data": compress_with(program, data),
            "crc": crc_of(data), "size": len(data), "external": mode << 16}


class BitWriter:
    """Deflate's bit order: fields least significant bit first, Huffman codes most significant
    bit first."""

    def __init__(self):
        self.acc, self.count, self.out = 0, 0, bytearray()

    def put(self, value, bits):
        self.acc |= value << self.count
        self.count += bits
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def code(self, code, bits):
        self.put(int(format(code, "0%db" % bits)[::-1], 2), bits)

    def fixed_literal(self, sym):
        if sym < 144:
            self.code(0x30 + sym, 8)
        elif sym < 256:
            self.code(0x190 + sym - 144, 9)
        elif sym < 280:
            self.code(sym - 256, 7)
        else:
            self.code(0xC0 + sym - 280, 8)

    def align(self):
        if self.count:
            self.put(0, 8 - self.count)

    def done(self):
        if self.count:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def deflate64_long_matches():
    """A Deflate64 stream with what 7zz does not write: a stored block, length code 285 with its
    16 extra bits (up to 65538 bytes) and distance code 31 reaching back the whole 64 KiB window."""
    stored = b"a stored block "
    b = BitWriter()
    b.put(0, 3)  # stored, not final
    b.align()
    b.put(len(stored), 16)
    b.put(len(stored) ^ 0xFFFF, 16)
    for c in stored:
        b.put(c, 8)
    b.put(1, 1)  # final block
    b.put(1, 2)  # fixed codes
    b.fixed_literal(ord("a"))
    b.fixed_literal(285); b.put(65535, 16); b.code(0, 5)   # length 65538, distance 1
    b.fixed_literal(285); b.put(1000, 16); b.code(0, 5)    # length 1003, distance 1
    b.fixed_literal(257); b.code(31, 5); b.put(16383, 14)  # length 3, distance 65536
    b.fixed_literal(ord("b"))
    b.fixed_literal(256)
    return b.done(), stored + b"a" * (1 + 65538 + 1003 + 3) + b"b"


# --- archives written by zipfile and 7zz --------------------------------------------------------

def info(name, mode=MODE_FILE, system=UNIX, comment=b""):
    zi = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
    zi.create_system = system
    zi.external_attr = mode << 16
    zi.comment = comment
    return zi


def python_zip(path, members, compression=zipfile.ZIP_DEFLATED, comment=b""):
    """members: (ZipInfo or name, data)."""
    with zipfile.ZipFile(path, "w", compression) as z:
        for zi, data in members:
            zi.compress_type = compression
            z.writestr(zi, data)
        z.comment = comment


def release_members(core, cli):
    return [(info("pkg/lanvora-core", MODE_EXEC), core), (info("pkg/lanvora-cli"), cli)]


def seven_zip(path, cwd, names, *options):
    subprocess.run(["7zz", "a", "-tzip", "-bso0", "-bsp0", *options, os.path.abspath(path), *names],
                   cwd=cwd, check=True)


def stage_release(root, core, cli):
    pkg = os.path.join(root, "pkg")
    os.makedirs(pkg, exist_ok=True)
    for name, data, mode in (("lanvora-core", core, 0o755), ("lanvora-cli", cli, 0o644)):
        p = os.path.join(pkg, name)
        with open(p, "wb") as f:
            f.write(data)
        os.chmod(p, mode)
    return ["pkg/lanvora-core", "pkg/lanvora-cli"]


def patch(path, old, new, count=-1):
    with open(path, "rb") as f:
        data = f.read()
    assert old in data, (path, old)
    data = data.replace(old, new, count)
    with open(path, "wb") as f:
        f.write(data)


def set_central_attributes(path, member, value):
    """Sets the external attributes of a member's central header (zipfile never writes 0)."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    i = data.find(b"PK\x01\x02")
    while i >= 0:
        name_len = struct.unpack_from("<H", data, i + 28)[0]
        if data[i + 46:i + 46 + name_len] == member:
            struct.pack_into("<I", data, i + 38, value)
        i = data.find(b"PK\x01\x02", i + 4)
    with open(path, "wb") as f:
        f.write(bytes(data))


def overwrite_data(path, member, byte):
    """Fills the compressed data of one member with `byte`."""
    with zipfile.ZipFile(path) as z:
        zi = z.getinfo(member)
    with open(path, "r+b") as f:
        f.seek(zi.header_offset + 26)
        name_len, extra_len = struct.unpack("<HH", f.read(4))
        f.seek(zi.header_offset + 30 + name_len + extra_len)
        f.write(bytes([byte]) * zi.compress_size)


def method_fixtures(out, core, cli, work):
    os.makedirs(out, exist_ok=True)
    members = release_members(core, cli)
    for name, compression in (("stored", zipfile.ZIP_STORED), ("deflate", zipfile.ZIP_DEFLATED),
                              ("bzip2", zipfile.ZIP_BZIP2), ("lzma", zipfile.ZIP_LZMA)):
        python_zip(os.path.join(out, name + ".zip"), members, compression)

    # ZIP64: with the limits lowered, zipfile writes ZIP64 extra fields and end records for
    # small members too.
    saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = -1, -1
    try:
        python_zip(os.path.join(out, "zip64.zip"), members)
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved

    # An archive behind a stub whose offsets were not adjusted, as in a self-extractor.
    buf = io.BytesIO()
    python_zip(buf, members)
    with open(os.path.join(out, "prefixed.zip"), "wb") as f:
        f.write(b"#!stub\n" * 100 + buf.getvalue())

    names = stage_release(work, core, cli)
    seven_zip(os.path.join(out, "deflate64.zip"), work, names, "-mm=Deflate64", "-mx=9")

    stream, data = deflate64_long_matches()
    with open(os.path.join(out, "..", "payload-long"), "wb") as f:
        f.write(data)
    write_zip(os.path.join(out, "deflate64-long.zip"), [{"name": b"pkg/long.bin", "method": 9, "data": stream,
                                                          "crc": crc_of(data), "size": len(data)}])

    write_zip(os.path.join(out, "xz.zip"), [tool_entry(b"pkg/lanvora-core", core, 95, MODE_EXEC),
                                            tool_entry(b"pkg/lanvora-cli", cli, 95)])
    write_zip(os.path.join(out, "zstd.zip"), [tool_entry(b"pkg/lanvora-core", core, 93, MODE_EXEC),
                                              tool_entry(b"pkg/lanvora-cli", cli, 93)])
    # One entry made of two Zstandard frames one after the other, as parallel compressors write.
    halves = (core[: len(core) // 2], core[len(core) // 2:])
    frames = b"".join(compress_with(["zstd", "-q", "-c"], h) for h in halves)
    streams = b"".join(compress_with(["xz", "--format=xz", "-c"], h) for h in halves)
    write_zip(os.path.join(out, "xz-streams.zip"), [{"name": b"pkg/lanvora-core", "method": 95, "data": streams,
                                                     "crc": crc_of(core), "size": len(core)}])
    write_zip(os.path.join(out, "zstd-frames.zip"), [{"name": b"pkg/lanvora-core", "method": 93, "data": frames,
                                                      "crc": crc_of(core), "size": len(core)}])
    zip64_fixtures(out)
    lzma_dict_fixture(out, core, cli)


def data_offset(path, member):
    """Where a member's data begins."""
    with zipfile.ZipFile(path) as z:
        zi = z.getinfo(member)
    with open(path, "rb") as f:
        f.seek(zi.header_offset + 26)
        name_len, extra_len = struct.unpack("<HH", f.read(4))
    return zi.header_offset + 30 + name_len + extra_len


def patch_at(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def zip64_fixtures(out):
    """Archives whose classic end record is damaged or gone while the ZIP64 records hold."""
    with open(os.path.join(out, "zip64.zip"), "rb") as f:
        whole = f.read()
    end = whole.rindex(b"PK\x05\x06")
    broken = bytearray(whole)
    struct.pack_into("<HH", broken, end + 4, 0x1234, 0x4321)  # disk numbers
    struct.pack_into("<H", broken, end + 20, 0x7777)  # a comment longer than the file
    with open(os.path.join(out, "zip64-broken-end.zip"), "wb") as f:
        f.write(bytes(broken))
    gone = bytearray(whole)
    gone[end:end + 4] = b"PK\x05\x07"
    with open(os.path.join(out, "zip64-no-end.zip"), "wb") as f:
        f.write(bytes(gone))


def lzma_dict_fixture(out, core, cli):
    """LZMA entries whose headers claim a 4 GiB dictionary, far beyond their data."""
    path = os.path.join(out, "lzma-dict.zip")
    python_zip(path, release_members(core, cli), zipfile.ZIP_LZMA)
    for member in ("pkg/lanvora-core", "pkg/lanvora-cli"):
        patch_at(path, data_offset(path, member) + 5, struct.pack("<I", 0xFFFFFFFF))


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def xz_with_dictionary_byte(data, dict_byte):
    """XZ data whose block header names another LZMA2 dictionary size (40: 4 GiB)."""
    xz = bytearray(compress_with(["xz", "--format=xz", "--check=crc32", "-c"], data))
    block = 12
    size = (xz[block] + 1) * 4
    assert xz[block + 1] == 0 and xz[block + 2] == 0x21 and xz[block + 3] == 1, "unexpected block header"
    xz[block + 4] = dict_byte
    struct.pack_into("<I", xz, block + size - 4, crc_of(bytes(xz[block:block + size - 4])))
    return bytes(xz)


def bomb_fixtures(out):
    """Entries whose data runs past or ends short of their declared size, or whose decoding
    would take gigabytes; each after a good first entry."""
    first = {"name": b"pkg/first.txt", "method": 0, "data": b"first entry", "crc": crc_of(b"first entry"),
             "size": 11}
    zeros = bytes(1 << 20)
    lzma_header = b"\x09\x14\x05\x00\x5d" + struct.pack("<I", 0xFFFFFFFF)
    lzma_data = lzma.compress(b"small", format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_LZMA1}])
    bombs = {
        "bomb-deflate.zip": {"method": 8, "data": raw_deflate(zeros), "crc": crc_of(zeros[:1]), "size": 1},
        "bomb-zstd.zip": {"method": 93, "data": compress_with(["zstd", "-q", "-c"], zeros * 4),
                          "crc": crc_of(zeros[:1000]), "size": 1000},
        # Short, though the checksum matches what is there.
        "short.zip": {"method": 0, "data": b"abc", "crc": crc_of(b"abc"), "size": 10},
        "lzma-dict-huge.zip": {"method": 14, "flags": 2, "data": lzma_header + lzma_data, "crc": crc_of(b"small"),
                               "size": 300_000_000},
        "xz-dict.zip": {"method": 95, "data": xz_with_dictionary_byte(b"small", 40), "crc": crc_of(b"small"),
                        "size": 5},
    }
    for name, entry in bombs.items():
        write_zip(os.path.join(out, name), [first, dict(entry, name=b"pkg/bomb.bin")])
    # 1.2 GB declared in two entries of a few bytes.
    write_zip(os.path.join(out, "huge-declared.zip"),
              [{"name": b"pkg/a", "method": 0, "data": b"a", "crc": crc_of(b"a"), "size": 600_000_000},
               {"name": b"pkg/b", "method": 0, "data": b"b", "crc": crc_of(b"b"), "size": 600_000_000}])


def name_fixtures(out):
    python_zip(os.path.join(out, "names.zip"), [
        (info("pkg/lanvora-core", MODE_EXEC, comment=b"core build 1"), b"core-v1"),
        (info("/abs.txt"), b"x"),
        (info("../up.exe"), b"x"),
        (info("a/../../x.exe"), b"x"),
        (info("C:evil.exe"), b"x"),
        (info("pkg/D:evil.exe"), b"x"),
        (info("nulXname.txt"), b"x"),
        (info("\\root.txt"), b"x"),
        (info("pkg\\lanvora-cli", system=0), b"cli"),
        (info("a/x.dll"), b"first x"),
        (info("b/x.dll"), b"second x"),
        (info("a/../b.txt"), b"b"),
        (info("docs/", 0o40755), b""),
        (info("pkg/\u00fcn\u00ef.txt"), b"u"),
        (info("pkg/mode0", 0), b"m"),
        (info("pkg/setuid", 0o104777), b"s"),
    ], comment=b"release notes PK\x05\x06 look-alike of an end record, padded 0123456789")
    patch(os.path.join(out, "names.zip"), b"nulXname", b"nul\x00name")
    set_central_attributes(os.path.join(out, "names.zip"), b"pkg/mode0", 0)

    python_zip(os.path.join(out, "own-name.zip"), [(info("pkg/own-name.zip"), b"not the archive"),
                                                   (info("pkg/lanvora-core", MODE_EXEC), b"core")])
    python_zip(os.path.join(out, "empty-archive.zip"), [])
    python_zip(os.path.join(out, "only-skipped.zip"), [(info("/etc/x"), b"x"), (info("../y"), b"y")])


def failure_fixtures(out, core, cli, work):
    with open(os.path.join(out, "not-a-zip.zip"), "wb") as f:
        f.write(b"<html><body><h1>404 Not Found</h1></body></html>\n")
    open(os.path.join(out, "empty-file.zip"), "wb").close()
    with open(os.path.join(out, "methods", "deflate.zip"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "truncated.zip"), "wb") as f:
        f.write(whole[: len(whole) // 2])

    first = (info("pkg/first.txt"), b"first entry")
    path = os.path.join(out, "bad-local-header.zip")
    python_zip(path, [first, (info("pkg/second.txt"), b"second entry")], zipfile.ZIP_STORED)
    with zipfile.ZipFile(path) as z:
        second = z.getinfo("pkg/second.txt").header_offset
    with open(path, "r+b") as f:
        f.seek(second)
        f.write(b"PK\x03\x05")

    path = os.path.join(out, "crc.zip")
    python_zip(path, [first, (info("pkg/lanvora-core", MODE_EXEC), b"GOOD-CORE-DATA" * 2000)], zipfile.ZIP_STORED)
    patch(path, b"GOOD-CORE-DATA", b"EVIL-CORE-DATA", 1)

    path = os.path.join(out, "corrupt-deflate.zip")
    python_zip(path, [first, (info("pkg/lanvora-core"), core)])
    overwrite_data(path, "pkg/lanvora-core", 0xFF)

    path = os.path.join(out, "corrupt-deflate64.zip")
    shutil.copy(os.path.join(out, "methods", "deflate64.zip"), path)
    overwrite_data(path, "pkg/lanvora-core", 0xFF)

    python_zip(os.path.join(out, "no-last-name.zip"), [first, (info("pkg/.."), b"")])

    plain = os.path.join(work, "plain")
    os.makedirs(os.path.join(plain, "pkg"), exist_ok=True)
    for name, data in (("first.txt", b"first entry"), ("secret.bin", cli)):
        with open(os.path.join(plain, "pkg", name), "wb") as f:
            f.write(data)
    path = os.path.join(out, "encrypted.zip")
    seven_zip(path, plain, ["pkg/first.txt"])
    seven_zip(path, plain, ["pkg/secret.bin"], "-psecret")
    seven_zip(os.path.join(out, "ppmd.zip"), plain, ["pkg/first.txt", "pkg/secret.bin"], "-mm=PPMd")


def make_fixtures(out):
    core, cli = payload_core(), payload_cli()
    os.makedirs(out, exist_ok=True)
    for name, data in (("payload-core", core), ("payload-cli", cli)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with tempfile.TemporaryDirectory() as work:
        method_fixtures(os.path.join(out, "methods"), core, cli, work)
        name_fixtures(out)
        failure_fixtures(out, core, cli, work)
        bomb_fixtures(out)


def make_archive(method, out, prefix, files):
    """A release-like archive of `files` under `prefix` for the benchmark."""
    arcnames = [prefix + os.path.basename(p) for p in files]
    if os.path.exists(out):
        os.remove(out)
    if method == "deflate":
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            for p, a in zip(files, arcnames):
                z.write(p, a)
    elif method == "deflate64":
        with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(out))) as stage:
            for p, a in zip(files, arcnames):
                os.makedirs(os.path.dirname(os.path.join(stage, a)), exist_ok=True)
                os.link(p, os.path.join(stage, a))
            seven_zip(out, stage, arcnames, "-mm=Deflate64", "-mx=5")
    elif method in ("xz", "zstd"):
        program = {"xz": ["xz", "--format=xz", "-6", "-T0", "-c"], "zstd": ["zstd", "-q", "-9", "-T0", "-c"]}[method]
        entries = []
        for p, a in zip(files, arcnames):
            with open(p, "rb") as f:
                data = f.read()
            mode = os.stat(p).st_mode
            entries.append({"name": a.encode(), "method": 95 if method == "xz" else 93,
                            "data": compress_with(program, data), "crc": crc_of(data), "size": len(data),
                            "external": mode << 16})
        write_zip(out, entries)
    else:
        raise SystemExit("unknown method " + method)


def main(argv):
    if len(argv) == 3 and argv[1] == "fixtures":
        make_fixtures(argv[2])
    elif len(argv) >= 5 and argv[1] == "archive":
        make_archive(argv[2], argv[3], argv[4], argv[5:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
