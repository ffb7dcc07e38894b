#!/usr/bin/env python3
"""Writes the benchmark inputs: archives of stored entries whose central
directory is cut off (local headers only), random bytes without any
local-header signature, runs of streamed local headers whose data
descriptors are missing, and the bare local-header signature repeated."""

import argparse
import os
import struct
import zlib

LOCAL_HEADER = struct.Struct("<IHHHHHIIIHH")
LOCAL_SIGNATURE = 0x04034B50
DESCRIPTOR = struct.Struct("<IIII")
DESCRIPTOR_SIGNATURE = 0x08074B50
STREAMED_FLAG = 0x0008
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


def streamed_header(extra_length: int) -> bytes:
    """A 31-byte local header of a streamed entry named "a", announcing an
    extra field of extra_length bytes that is not there."""
    return LOCAL_HEADER.pack(LOCAL_SIGNATURE, 20, STREAMED_FLAG, 0, DOS_TIME, DOS_DATE, 0, 0, 0, 1, extra_length) + b"a"


def write_streamed_headers(path: str, size: int, long_extra_every: int, descriptor_at_end: bool) -> None:
    """Streamed headers back to back up to size bytes, without descriptors;
    every long_extra_every-th one announces a 65,535-byte extra field. With
    descriptor_at_end, an empty entry's descriptor follows the last header
    (and one byte more, so that it is found)."""
    count = size // len(streamed_header(0))
    headers = [streamed_header(65535 if long_extra_every and k % long_extra_every == 0 else 0) for k in range(count)]
    with open(path, "wb") as out:
        out.write(b"".join(headers))
        if descriptor_at_end:
            out.write(DESCRIPTOR.pack(DESCRIPTOR_SIGNATURE, 0, 0, 0) + b"\0")


def write_signatures(path: str, size: int) -> None:
    """PK\\3\\4 back to back up to size bytes: a candidate at every fourth byte."""
    with open(path, "wb") as out:
        out.write(b"PK\x03\x04" * (size // 4))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("kind", choices=["archive", "random", "streamed", "signatures"])
    parser.add_argument("path")
    parser.add_argument("--entries", type=int, default=0)
    parser.add_argument("--entry-size", type=int, default=0)
    parser.add_argument("--size", type=int, default=0)
    parser.add_argument("--long-extra-every", type=int, default=0)
    parser.add_argument("--descriptor-at-end", action="store_true")
    args = parser.parse_args()
    temporary = args.path + ".part"
    if args.kind == "archive":
        write_cut_archive(temporary, args.entries, args.entry_size)
    elif args.kind == "random":
        write_random_without_signature(temporary, args.size)
    elif args.kind == "signatures":
        write_signatures(temporary, args.size)
    else:
        write_streamed_headers(temporary, args.size, args.long_extra_every, args.descriptor_at_end)
    os.replace(temporary, args.path)


if __name__ == "__main__":
    main()
