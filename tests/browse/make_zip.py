#!/usr/bin/env python3
"""Writes a test archive with Python's zipfile, names stored as the exact bytes given.

usage: make_zip.py OUT.zip [--stub] [--break-central N] HEXNAME:SIZE ...

Each entry is stored (no compression) with SIZE bytes of data; HEXNAME is the stored name in
hex, so names can hold any byte. --break-central N spoils the signature of the N-th (0-based)
central directory header, so a reader fails there. --stub puts a few bytes before the archive,
as a self-extracting program would.
"""
import struct
import sys
import zipfile


class RawNameInfo(zipfile.ZipInfo):
    # zipfile would store a non-ASCII name as UTF-8 and set the UTF-8 flag; keep the bytes as given.
    def _encodeFilenameFlags(self):
        return self.filename.encode("latin-1"), self.flag_bits


def break_central_header(path, index):
    with open(path, "r+b") as f:
        data = f.read()
        end = data.rfind(b"PK\x05\x06")
        offset = struct.unpack_from("<I", data, end + 16)[0]
        for _ in range(index):
            name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, offset + 28)
            offset += 46 + name_len + extra_len + comment_len
        f.seek(offset)
        f.write(b"XX")


def main(argv):
    out = argv[1]
    args = argv[2:]
    broken = None
    stub = args[:1] == ["--stub"]
    if stub:
        args = args[1:]
    if args[:1] == ["--break-central"]:
        broken = int(args[1])
        args = args[2:]
    with open(out, "wb") as f:
        if stub:
            f.write(b"stub")
        with zipfile.ZipFile(f, "w", zipfile.ZIP_STORED) as archive:
            for plan in args:
                hexname, size = plan.rsplit(":", 1)
                info = RawNameInfo(bytes.fromhex(hexname).decode("latin-1"), (2020, 1, 1, 0, 0, 0))
                archive.writestr(info, bytes(i % 251 for i in range(int(size))))
    if broken is not None:
        break_central_header(out, broken)


if __name__ == "__main__":
    main(sys.argv)
