#!/usr/bin/env python3
"""Writes the three-node example project without any of our C++ code.

The flattened-message layout and the compressed-buffer header are written here
by hand with struct and zlib, so a fault in our writer and a matching fault in
our reader cannot hide each other.

usage: make_example_project.py OUT [MAP]
"""
import struct
import sys
import zlib


def entry(name, type_code, payload):
    n = name.encode() + b"\0"
    return struct.pack("<I", len(n)) + n + type_code[::-1] + struct.pack("<I", len(payload)) + payload


def message(what, entries):
    # "PM00" stored little-endian reads "00MP" on disk.
    return b"00MP" + struct.pack("<II", what, len(entries)) + b"".join(entries)


def msgg(name, *msgs):
    return entry(name, b"MSGG", b"".join(struct.pack("<I", len(m)) + m for m in msgs))


def what(code):
    return struct.unpack(">I", code)[0]


def node_record(x, y, node_type, output, atn):
    e = []
    if atn != 0.0:
        e.append(entry("sn_atn", b"FLOT", struct.pack("<f", atn)))
    if (x, y) != (0.0, 0.0):
        e.append(entry("sn_pos", b"BPNT", struct.pack("<ff", x, y)))
    if node_type != 1:
        e.append(entry("sn_type", b"LONG", struct.pack("<i", node_type)))
    if output != -1:
        e.append(entry("sn_out", b"SHRT", struct.pack("<h", output)))
    return message(what(b"dboh"), e)


def link_record(target, weight):
    return message(what(b"dboo"), [entry("sl_trg", b"LONG", struct.pack("<i", target)),
                                   entry("sl_wgt", b"FLOT", struct.pack("<f", weight))])


def triset_record(a, b, c):
    return message(what(b"dboi"), [entry("ts_n", b"LONG", struct.pack("<iii", a, b, c))])


def tree(data=None, kids=None):
    e = []
    if data is not None:
        e.append(msgg("data", data))
    if kids is not None:
        e.append(msgg("kids", message(0, [msgg(k, v) for k, v in kids])))
    return message(0, e)


def project(map_id):
    node10 = tree(node_record(0.5, 0.0, 0, -1, -90.0), [("0", tree(link_record(1, 0.5)))])
    nodes = tree(None, [("1", tree(node_record(0.0, 1.5, 1, 0, 0.0))),
                        ("2", tree(node_record(-1.0, 0.1, 1, 1, -6.0))),
                        ("10", node10)])
    sets = tree(None, [("3", tree(triset_record(1, 2, 10)))])
    map_record = message(what(b"dbog"), [entry("o_name", b"CSTR", struct.pack("<II", 1, 8) + b"example\0")])
    the_map = tree(map_record, [("nodes", nodes), ("sets", sets)])
    maps = tree(None, [(str(map_id), the_map)])
    proj = message(0, [msgg("kids", message(0, [msgg("maps", maps)]))])
    return message(0, [msgg("project", proj)])


def compressed(raw):
    # Independent buffer: magic "zlic", the raw size, then a zlib stream.
    return b"cilz" + struct.pack("<I", len(raw)) + zlib.compress(raw, 6)


def main():
    out = sys.argv[1]
    map_id = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with open(out, "wb") as f:
        f.write(compressed(project(map_id)))


if __name__ == "__main__":
    main()
