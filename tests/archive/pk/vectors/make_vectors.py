#!/usr/bin/env python3
"""Writes the hand-made zip archives of the legacy methods kept beside this
script: Shrink (1), Reduce (2-5), Implode (6) and the PKWARE DCL (10), each
holding payload.bin. Nothing writes these methods any more, so the encoders
here follow the zip application note (and the DCL's published description);
unzip and 7z check the Shrink and Implode ones independently.

The Implode entries start with four zero bytes copied from before the start
of the data. Run from anywhere: python3 make_vectors.py
"""

import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def payload():
    rng = random.Random(1989)
    words = [b"frame", b"layer", b"bone", b"curve", b"key", b"shrink", b"reduce",
             b"implode", b"pkware", b"zip", b"\x90", b"\x00\x00\x00"]
    out = bytearray()
    while len(out) < 30000:
        r = rng.random()
        if r < 0.70:
            out += rng.choice(words) + b" "
        elif r < 0.80:
            out += bytes([rng.randrange(256) for _ in range(rng.randrange(1, 30))])
        elif r < 0.85:
            out += bytes([rng.randrange(256)]) * rng.randrange(3, 400)
        else:
            out += b"%d, " % rng.randrange(100000)
    return bytes(out[:30000])


class Bits:
    """Least significant bit of each byte first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, n):
        self.acc |= (value & ((1 << n) - 1)) << self.n
        self.n += n
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def put_code(self, code, length):
        """A prefix code, its first (most significant) bit first."""
        for i in range(length - 1, -1, -1):
            self.put((code >> i) & 1, 1)

    def bytes(self):
        if self.n:
            return bytes(self.out) + bytes([self.acc & 0xFF])
        return bytes(self.out)


# --- Shrink ---------------------------------------------------------------

def shrink(data, clear_at):
    FREE = None
    parent = [FREE] * 8192
    suffix = [0] * 8192
    children = {}
    for c in range(256):
        parent[c] = 0
        suffix[c] = c
    next_free = 257
    size = 9
    bits = Bits()

    def string(code):
        s = bytearray()
        while code > 256:
            s.append(suffix[code])
            code = parent[code]
        s.append(code)
        return bytes(reversed(s))

    def emit(code):
        nonlocal size
        while code >= (1 << size):
            bits.put(256, size)
            bits.put(1, size)
            size += 1
        bits.put(code, size)

    def advance():
        nonlocal next_free
        next_free += 1
        while next_free < 8192 and parent[next_free] is not FREE:
            next_free += 1

    def partial_clear():
        nonlocal next_free
        used = [c for c in range(257, next_free) if parent[c] is not FREE]
        parents = {parent[c] for c in used}
        for c in used:
            if c not in parents:
                children.pop((parent[c], suffix[c]), None)
                parent[c] = FREE
        next_free = 257
        while next_free < 8192 and parent[next_free] is not FREE:
            next_free += 1

    pos = 0
    previous = None
    previous_string = b""
    cleared = False
    while pos < len(data):
        # Clear right after a literal code: the previous code then survives
        # the clear, and the entry made next has a live parent.
        if not cleared and pos >= clear_at and previous is not None and previous < 256:
            bits.put(256, size)
            bits.put(2, size)
            partial_clear()
            cleared = True
        code = data[pos]
        length = 1
        while pos + length < len(data) and (code, data[pos + length]) in children:
            code = children[(code, data[pos + length])]
            length += 1
        # The code about to be made: the previous string and its first byte.
        if previous is not None and next_free < 8192:
            k = previous_string + previous_string[:1]
            if len(k) > length and data[pos:pos + len(k)] == k:
                code = next_free
                length = len(k)
        emit(code)
        current = data[pos:pos + length]
        if previous is not None and next_free < 8192:
            parent[next_free] = previous
            suffix[next_free] = current[0]
            children[(previous, current[0])] = next_free
            advance()
        previous = code
        previous_string = current
        pos += length
    return bits.bytes()


# --- Reduce ---------------------------------------------------------------

def index_bits(n):
    for b, top in ((1, 2), (2, 4), (3, 8), (4, 16), (5, 32), (6, 63)):
        if n <= top:
            return b


def reduce(data, factor):
    mask = 0x7F >> (factor - 1)
    shift = 8 - factor
    far = 256 * ((1 << factor) - 1) + 256
    # The byte stream before follower coding: literals (144 as 144 0) and
    # copies as 144, V, [length byte], C.
    stream = bytearray()
    pos = 0
    while pos < len(data):
        best = (0, 0)
        for dist in range(1, min(far, pos + 40) + 1):
            n = 0
            while (pos + n < len(data) and n < mask + 255 + 3
                   and (data[pos + n - dist] if pos + n - dist >= 0 else 0) == data[pos + n]):
                n += 1
            if n > best[0]:
                best = (n, dist)
        length, dist = best
        if length >= 3 and not (length == 3 and dist <= 256):
            d = dist - 1
            field = min(length - 3, mask)
            stream += bytes([144, ((d >> 8) << shift) | field])
            if field == mask:
                stream.append(length - 3 - mask)
            stream.append(d & 0xFF)
            pos += length
        else:
            stream.append(data[pos])
            if data[pos] == 144:
                stream.append(0)
            pos += 1
    # Follower sets: the most frequent bytes after each byte, up to 31.
    counts = [dict() for _ in range(256)]
    last = 0
    for b in stream:
        counts[last][b] = counts[last].get(b, 0) + 1
        last = b
    sets = []
    for i in range(256):
        ranked = sorted(counts[i].items(), key=lambda kv: (-kv[1], kv[0]))
        sets.append([b for b, n in ranked if n >= 2][: (i % 32) + 1])
    bits = Bits()
    for i in range(255, -1, -1):
        bits.put(len(sets[i]), 6)
        for b in sets[i]:
            bits.put(b, 8)
    last = 0
    for b in stream:
        s = sets[last]
        if not s:
            bits.put(b, 8)
        elif b in s:
            bits.put(0, 1)
            bits.put(s.index(b), index_bits(len(s)))
        else:
            bits.put(1, 1)
            bits.put(b, 8)
        last = b
    return bits.bytes()


# --- Implode and the DCL: prefix codes, canonical with inverted bits -------

def huffman_lengths(freqs, limit):
    import heapq
    freqs = [f + 1 for f in freqs]
    while True:
        heap = [(f, i, None) for i, f in enumerate(freqs)]
        heapq.heapify(heap)
        nodes = {}
        serial = len(freqs)
        while len(heap) > 1:
            a = heapq.heappop(heap)
            b = heapq.heappop(heap)
            nodes[serial] = (a, b)
            heapq.heappush(heap, (a[0] + b[0], serial, (a, b)))
            serial += 1
        lengths = [0] * len(freqs)

        def walk(node, depth):
            if node[2] is None:
                lengths[node[1]] = max(depth, 1)
            else:
                walk(node[2][0], depth + 1)
                walk(node[2][1], depth + 1)
        walk(heap[0], 0)
        if max(lengths) <= limit:
            return lengths
        freqs = [1 + f // 2 for f in freqs]


def inverted_codes(lengths):
    """Codes in the order (length, symbol) from 0, every bit inverted."""
    codes = [0] * len(lengths)
    code = 0
    for length in range(1, 17):
        for s, l in enumerate(lengths):
            if l == length:
                codes[s] = (~code) & ((1 << length) - 1)
                code += 1
        code <<= 1
    return codes


def runs(lengths):
    out = []
    i = 0
    while i < len(lengths):
        n = 1
        while i + n < len(lengths) and lengths[i + n] == lengths[i] and n < 16:
            n += 1
        out.append(((n - 1) << 4) | (lengths[i] - 1))
        i += n
    return bytes([len(out) - 1]) + bytes(out)


def matches(data, window, minimum, longest):
    """Greedy: (literal byte) or (length, distance) tokens."""
    tokens = []
    heads = {}
    pos = 0
    while pos < len(data):
        best = (0, 0)
        key = data[pos:pos + 3]
        for cand in reversed(heads.get(key, [])[-64:]):
            dist = pos - cand
            if dist > window:
                break
            n = 0
            while pos + n < len(data) and n < longest and data[cand + n] == data[pos + n]:
                n += 1
            if n > best[0]:
                best = (n, dist)
        if best[0] >= max(minimum, 3):
            step = best[0]
            tokens.append(best)
        else:
            step = 1
            tokens.append(data[pos])
        for p in range(pos, pos + step):
            heads.setdefault(data[p:p + 3], []).append(p)
        pos += step
    return tokens


def implode(data, literal_tree, big):
    low_bits = 7 if big else 6
    minimum = 3 if literal_tree else 2
    tokens = matches(data, 8192 if big else 4096, minimum, 63 + 255 + minimum)
    # A few far copies from before the start: they read zeros.
    tokens = [(4, 1000 if big else 900)] + tokens
    data = b"\0" * 4 + data
    lit_f = [0] * 256
    len_f = [0] * 64
    dist_f = [0] * 64
    for t in tokens:
        if isinstance(t, int):
            lit_f[t] += 1
        else:
            len_f[min(t[0] - minimum, 63)] += 1
            dist_f[(t[1] - 1) >> low_bits] += 1
    lit_l = huffman_lengths(lit_f, 16)
    len_l = huffman_lengths(len_f, 16)
    dist_l = huffman_lengths(dist_f, 16)
    lit_c, len_c, dist_c = inverted_codes(lit_l), inverted_codes(len_l), inverted_codes(dist_l)
    out = bytearray()
    if literal_tree:
        out += runs(lit_l)
    out += runs(len_l) + runs(dist_l)
    bits = Bits()
    for t in tokens:
        if isinstance(t, int):
            bits.put(1, 1)
            if literal_tree:
                bits.put_code(lit_c[t], lit_l[t])
            else:
                bits.put(t, 8)
        else:
            length, dist = t
            d = dist - 1
            bits.put(0, 1)
            bits.put(d & ((1 << low_bits) - 1), low_bits)
            bits.put_code(dist_c[d >> low_bits], dist_l[d >> low_bits])
            code = min(length - minimum, 63)
            bits.put_code(len_c[code], len_l[code])
            if code == 63:
                bits.put(length - minimum - 63, 8)
    return bytes(out) + bits.bytes(), data


DCL_LITERALS = bytes([
    11, 124, 8, 7, 28, 7, 188, 13, 76, 4, 10, 8, 12, 10, 12, 10, 8, 23, 8,
    9, 7, 6, 7, 8, 7, 6, 55, 8, 23, 24, 12, 11, 7, 9, 11, 12, 6, 7, 22, 5,
    7, 24, 6, 11, 9, 6, 7, 22, 7, 11, 38, 7, 9, 8, 25, 11, 8, 11, 9, 12,
    8, 12, 5, 38, 5, 38, 5, 11, 7, 5, 6, 21, 6, 10, 53, 8, 7, 24, 10, 27,
    44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45,
    44, 173])
DCL_LENGTHS = bytes([2, 35, 36, 53, 38, 23])
DCL_DISTANCES = bytes([2, 20, 53, 230, 247, 151, 248])
DCL_BASE = [3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264]
DCL_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8]


def expand(compact):
    lengths = []
    for b in compact:
        lengths += [b & 15] * ((b >> 4) + 1)
    return lengths


def dcl(data, coded, dict_bits):
    lit_l = expand(DCL_LITERALS)
    len_l = expand(DCL_LENGTHS)
    dist_l = expand(DCL_DISTANCES)
    lit_c, len_c, dist_c = inverted_codes(lit_l), inverted_codes(len_l), inverted_codes(dist_l)
    bits = Bits()
    bits.put(1 if coded else 0, 8)
    bits.put(dict_bits, 8)

    def put_length(length):
        for code in range(15, -1, -1):
            if DCL_BASE[code] <= length and (code == 0 or length - DCL_BASE[code] < (1 << DCL_EXTRA[code])):
                if length - DCL_BASE[code] < (1 << DCL_EXTRA[code]):
                    bits.put_code(len_c[code], len_l[code])
                    bits.put(length - DCL_BASE[code], DCL_EXTRA[code])
                    return
        raise ValueError(length)

    window = 1 << (6 + dict_bits)
    tokens = matches(data, window, 2, 518)
    for t in tokens:
        if isinstance(t, int):
            bits.put(0, 1)
            if coded:
                bits.put_code(lit_c[t], lit_l[t])
            else:
                bits.put(t, 8)
        else:
            length, dist = t
            bits.put(1, 1)
            put_length(length)
            extra = 2 if length == 2 else dict_bits
            d = dist - 1
            bits.put_code(dist_c[d >> extra], dist_l[d >> extra])
            bits.put(d & ((1 << extra) - 1), extra)
    bits.put(1, 1)
    put_length(519)
    return bits.bytes()


# --- zip ------------------------------------------------------------------

def zip_archive(name, data, method, flags, stored):
    crc = zlib.crc32(data) & 0xFFFFFFFF
    version = 10 if method < 6 else 20
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, version, flags, method, 0x6000, 0x5A21,
                        crc, len(stored), len(data), len(name), 0) + name
    central = struct.pack("<IBBHHHHHIIIHHHHHII", 0x02014B50, 20, 0, version, flags, method,
                          0x6000, 0x5A21, crc, len(stored), len(data), len(name), 0, 0, 0, 0,
                          0, 0) + name
    offset = len(local) + len(stored)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), offset, 0)
    return local + stored + central + end


def main():
    data = payload()
    with open(os.path.join(HERE, "payload.bin"), "wb") as f:
        f.write(data)

    def write(file, method, flags, stored, content=data):
        with open(os.path.join(HERE, file), "wb") as f:
            f.write(zip_archive(b"payload.bin", content, method, flags, stored))

    write("shrink.zip", 1, 0, shrink(data, clear_at=17000))
    for factor in range(1, 5):
        write("reduce%d.zip" % factor, 1 + factor, 0, reduce(data, factor))
    # The Implode entries hold four zero bytes (a copy from before the
    # start), then the payload.
    stored, content = implode(data, literal_tree=True, big=True)
    write("implode_literals_8k.zip", 6, 0x6, stored, content)
    stored, content = implode(data, literal_tree=False, big=False)
    write("implode_4k.zip", 6, 0x0, stored, content)
    write("dcl_coded_4k.zip", 10, 0, dcl(data, True, 6))
    write("dcl_raw_2k.zip", 10, 0, dcl(data, False, 5))


if __name__ == "__main__":
    main()
