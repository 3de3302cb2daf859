#!/usr/bin/env python3
"""Damages one frame of a GIF at a chosen place, for the tests of GIFs that are partly readable.

    damage_gif.py IN.gif OUT.gif FRAME KIND

FRAME counts from 1. KIND is one of:
  bad-codes    every byte of the frame's first image data sub-block set to 0xFF
  flip:N       byte N of the frame's LZW data (sub-block lengths not counted) XORed with 0x5A
  data-bytes:N the frame's LZW data cut to its first N bytes, the sub-blocks and their end kept whole
  code-size:N  the frame's LZW code size byte set to N
  control-size:N  the size byte of the graphic control extension before the frame set to N
  size:W,H     the frame's width and height in its image descriptor set to W and H
  place:L,T    the frame's left and top in its image descriptor set to L and T
  introducer:B the first block introducer before the frame (its first extension's, or its own
               separator) set to byte B
  garbage:N    N bytes of 0x55 put in before the frame's first block
  background:N the logical screen's background colour index set to N (FRAME is not used)
  restart:N    from the frame's first block on, N bytes of 0x55, then the GIF's header and global
               colour table again and its blocks from the frame on (another GIF found further in
               the file)
  cut-control  the file cut inside the graphic control extension before the frame, after its
               size byte

The GIFs beside this script were made from ffmpeg's GIF of a 64 x 16 movie whose every frame shows
its index as stripes (12 frames at 25 fps; see the render tests of movies), and from ImageMagick's
interlaced copy of it (convert whole.gif -interlace GIF interlaced.gif).
"""
import sys


def table_bytes(flags):
    return 3 << ((flags & 7) + 1) if flags & 0x80 else 0


def frame_places(gif):
    """Each frame's (start of its extensions, its separator, its code size byte, its end)."""
    places = []
    at = 13 + table_bytes(gif[10])
    extensions = at
    while at < len(gif):
        if gif[at] == 0x21:
            at += 2
            while gif[at] != 0:
                at += gif[at] + 1
            at += 1
        elif gif[at] == 0x2C:
            separator = at
            at += 10 + table_bytes(gif[at + 9])
            data = at
            at += 1
            while gif[at] != 0:
                at += gif[at] + 1
            at += 1
            places.append((extensions, separator, data, at))
            extensions = at
        else:
            break
    return places


def lzw_data(gif, data, end):
    """The frame's LZW bytes without the sub-block lengths, and where each byte is in the file."""
    where = []
    at = data + 1
    while gif[at] != 0:
        where.extend(range(at + 1, at + 1 + gif[at]))
        at += gif[at] + 1
    return where


def graphic_control(gif, extensions, separator):
    """Where the graphic control extension before the frame begins."""
    at = extensions
    while at < separator and not (gif[at] == 0x21 and gif[at + 1] == 0xF9):
        at += 2
        while gif[at] != 0:
            at += gif[at] + 1
        at += 1
    if at >= separator:
        sys.exit('the frame has no graphic control extension')
    return at


def main():
    source, target, frame, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    gif = bytearray(open(source, 'rb').read())
    extensions, separator, data, end = frame_places(gif)[frame - 1]
    name, _, value = kind.partition(':')
    if name == 'bad-codes':
        size = gif[data + 1]
        gif[data + 2:data + 2 + size] = b'\xff' * size
    elif name == 'flip':
        gif[lzw_data(gif, data, end)[int(value)]] ^= 0x5A
    elif name == 'data-bytes':
        where = lzw_data(gif, data, end)
        kept = bytes(gif[i] for i in where[:int(value)])
        blocks = b''.join(bytes([len(kept[i:i + 255])]) + kept[i:i + 255]
                          for i in range(0, len(kept), 255))
        gif[data + 1:end] = blocks + b'\x00'
    elif name == 'code-size':
        gif[data] = int(value)
    elif name == 'control-size':
        gif[graphic_control(gif, extensions, separator) + 2] = int(value)
    elif name in ('size', 'place'):
        first, second = (int(v) for v in value.split(','))
        at = separator + (5 if name == 'size' else 1)
        gif[at:at + 4] = first.to_bytes(2, 'little') + second.to_bytes(2, 'little')
    elif name == 'background':
        gif[11] = int(value)
    elif name == 'introducer':
        gif[extensions] = int(value, 0)
    elif name == 'garbage':
        gif[extensions:extensions] = b'\x55' * int(value)
    elif name == 'restart':
        header = bytes(gif[:13 + table_bytes(gif[10])])
        gif[extensions:] = b'\x55' * int(value) + header + bytes(gif[extensions:])
    elif name == 'cut-control':
        at = graphic_control(gif, extensions, separator)
        del gif[at + 3:]
    else:
        sys.exit('unknown damage: ' + kind)
    open(target, 'wb').write(gif)


if __name__ == '__main__':
    main()
