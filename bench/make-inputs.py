#!/usr/bin/env python3
"""Writes the benchmark inputs: archives of stored entries whose central
directory is cut off (local headers only), and random bytes without any
local-header signature."""

import argparse
import os
import struct
import zlib

LOCAL_HEADER = struct.Struct("<IHHHHHIIIHH")
LOCAL_SIGNATURE = 0x04034B50
DOS_TIME = (12 << 11) | (30 << 5)               # 12:30:00
DOS_DATE = ((2024 - 1980) << 9) | (6 << 5) | 1  # 2024-06-01
CHUNK = 64 << 20


def local_entry(name: bytes, data: bytes) -> bytes:
    header = LOCAL_HEADER.pack(LOCAL_SIGNATURE, 10, 0, 0, DOS_TIME, DOS_DATE,
                               zlib.crc32(data), len(data), len(data), len(name), 0)
    return header + name + data


def write_cut_archive(path: str, entries: int, entry_size: int) -> None:
    """Stored entries of fresh random data, one after the other, with no central directory."""
    per_chunk = max(1, CHUNK // entry_size)
    with open(path, "wb") as out:
        for first in range(0, entries, per_chunk):
            count = min(per_chunk, entries - first)
            pool = os.urandom(count * entry_size)
            out.write(b"".join(
                local_entry(b"bench/entry-%06d.bin" % (first + k), pool[k * entry_size:(k + 1) * entry_size])
                for k in range(count)))


def write_random_without_signature(path: str, size: int) -> None:
    """Random bytes in which every PK\\3\\4 has its last byte changed."""
    data = os.urandom(size).replace(b"PK\x03\x04", b"PK\x03\x05")
    assert data.find(b"PK\x03\x04") < 0
    with open(path, "wb") as out:
        out.write(data)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("kind", choices=["archive", "random"])
    parser.add_argument("path")
    parser.add_argument("--entries", type=int, default=0)
    parser.add_argument("--entry-size", type=int, default=0)
    parser.add_argument("--size", type=int, default=0)
    args = parser.parse_args()
    temporary = args.path + ".part"
    if args.kind == "archive":
        write_cut_archive(temporary, args.entries, args.entry_size)
    else:
        write_random_without_signature(temporary, args.size)
    os.replace(temporary, args.path)


if __name__ == "__main__":
    main()
