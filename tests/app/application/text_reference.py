# Pillow's drawing of a text, shaped and ordered by libraqm (HarfBuzz and FriBidi), as the
# reference a rendered text layer is held against.
#   text_reference.py match RENDERED.png FONT TEXT
#       the share of ink the render and Pillow's drawing have in common (intersection over
#       union), Pillow's drawing scaled to the render's ink box
#   text_reference.py height FONT TEXT PIXELS
#       the height in pixels of Pillow's ink at that size
import sys

from PIL import Image, ImageDraw, ImageFont, features

# Large enough that antialiasing decides little of the comparison.
REFERENCE_PIXELS = 200


def drawn(font_file, text, pixels):
    if not features.check("raqm"):
        sys.exit("Pillow has no raqm layout (libraqm0 is not installed)")
    font = ImageFont.truetype(font_file, pixels, layout_engine=ImageFont.Layout.RAQM)
    left, top, right, bottom = font.getbbox(text)
    canvas = Image.new("L", (right - left + 2 * pixels, bottom - top + 2 * pixels), 0)
    ImageDraw.Draw(canvas).text((pixels - left, pixels - top), text, font=font, fill=255)
    return canvas.crop(canvas.getbbox())


def inked(image):
    return [value >= 128 for value in image.getdata()]


def main():
    if sys.argv[1] == "match":
        rendered = Image.open(sys.argv[2]).convert("RGBA").getchannel("A")
        box = rendered.getbbox()
        if box is None:
            sys.exit("the render has no ink")
        rendered = rendered.crop(box)
        reference = drawn(sys.argv[3], sys.argv[4], REFERENCE_PIXELS)
        reference = reference.resize(rendered.size, Image.BILINEAR)
        both = either = 0
        for mine, theirs in zip(inked(rendered), inked(reference)):
            both += mine and theirs
            either += mine or theirs
        print("%.3f" % (both / either))
    elif sys.argv[1] == "height":
        print(drawn(sys.argv[2], sys.argv[3], int(sys.argv[4])).height)
    else:
        sys.exit("usage: text_reference.py match|height ...")


main()
