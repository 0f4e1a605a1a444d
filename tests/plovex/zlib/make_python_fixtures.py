#!/usr/bin/env python3
"""Writes PythonFixtures.h: compressed buffers made by Python's own zlib binding,
so the codec's reader is checked against an encoder that is not ours.

Each buffer is the 8-byte header (magic, raw size, little-endian) followed by
the output of compress() plus flush(Z_SYNC_FLUSH) -- no checksum trailer --
except the one case that finishes its stream on purpose.

Run:  python3 make_python_fixtures.py > PythonFixtures.h
"""
import struct
import sys
import zlib

DEPENDENT = 0x7A6C6962    # 'zlib'
INDEPENDENT = 0x7A6C6963  # 'zlic'


def header(magic, raw_size):
    return struct.pack('<II', magic, raw_size)


def piece(comp, data, magic):
    return header(magic, len(data)) + comp.compress(data) + comp.flush(zlib.Z_SYNC_FLUSH)


def lcg_bytes(n, seed=12345):
    out = bytearray()
    x = seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


TEXT = (b'Speaker node 12 links to node 7 with weight 0.5; '
        b'triset 3 holds nodes 1, 2 and 12. ') * 6
MORE_TEXT = b'Speaker node 12 links to node 9 with weight 0.25; triset 4 holds nodes 2, 9 and 12. ' * 3
BINARY = lcg_bytes(300)

cases = []  # (name, raw bytes, compressed bytes, starts fresh stream)

for level in (0, 1, 6, 9):
    cases.append(('text, level %d' % level, TEXT,
                  piece(zlib.compressobj(level), TEXT, INDEPENDENT)))
cases.append(('binary, level 6', BINARY, piece(zlib.compressobj(6), BINARY, INDEPENDENT)))
cases.append(('empty', b'', piece(zlib.compressobj(6), b'', INDEPENDENT)))

finished = zlib.compressobj(6)
cases.append(('finished stream with trailer', TEXT,
              header(INDEPENDENT, len(TEXT)) + finished.compress(TEXT) + finished.flush(zlib.Z_FINISH)))

# The first piece of a stream, marked dependent: it still carries the zlib header.
cases.append(('first dependent piece', TEXT, piece(zlib.compressobj(6), TEXT, DEPENDENT)))

chain = zlib.compressobj(6)
chain_first = piece(chain, TEXT, DEPENDENT)
chain_second = piece(chain, MORE_TEXT, DEPENDENT)


def c_bytes(name, data):
    body = ', '.join('0x%02x' % b for b in data)
    lines = []
    while len(body) > 100:
        cut = body.rfind(', ', 0, 100) + 2
        lines.append(body[:cut].rstrip())
        body = body[cut:]
    lines.append(body)
    text = '\n   '.join(lines) if data else '0x00'
    return 'static const uint8 %s[] = {\n   %s\n};\n' % (name, text)


out = sys.stdout
out.write('// Made by make_python_fixtures.py (zlib %s); do not edit.\n' % zlib.ZLIB_VERSION)
out.write('#ifndef PLOVEX_TESTS_ZLIB_PYTHONFIXTURES_H\n#define PLOVEX_TESTS_ZLIB_PYTHONFIXTURES_H\n\n')
out.write('#include "support/PlovexSupport.h"\n\nnamespace plovex_test {\n\nusing plovex::uint8;\nusing plovex::uint32;\n\n')
out.write(c_bytes('kText', TEXT))
out.write(c_bytes('kMoreText', MORE_TEXT))
out.write(c_bytes('kBinary', BINARY))
for i, (_, _, comp) in enumerate(cases):
    out.write(c_bytes('kPiece%d' % i, comp))
out.write(c_bytes('kChainFirst', chain_first))
out.write(c_bytes('kChainSecond', chain_second))

raw_names = {TEXT: 'kText', BINARY: 'kBinary', b'': 'NULL'}
out.write('\nstruct PythonFixture\n{\n   const char* name;\n   const uint8* raw;\n   uint32 rawSize;\n'
          '   const uint8* compressed;\n   uint32 compressedSize;\n};\n\n')
out.write('static const PythonFixture kPythonFixtures[] = {\n')
for i, (name, raw, comp) in enumerate(cases):
    out.write('   {"%s", %s, %d, kPiece%d, %d},\n' % (name, raw_names[raw], len(raw), i, len(comp)))
out.write('};\n\n')
out.write('static const uint32 kChainFirstSize = %d;\nstatic const uint32 kChainSecondSize = %d;\n\n'
          % (len(chain_first), len(chain_second)))
out.write('}  // namespace plovex_test\n\n#endif\n')
