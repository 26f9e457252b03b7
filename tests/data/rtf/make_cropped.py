# Writes cropped.fodt: an OpenDocument text with one 480 x 320 PNG picture (four quadrants: red,
# green, blue, yellow, split at 240 and 160) shown twice, cropped 200 pixels at the left, 40 at the
# top and right and 120 at the bottom, once at 240 x 160 and once at half that. LibreOffice makes
# the fixtures of it (see README.md).
import base64
import struct
import zlib

W, H = 480, 320


def png(w, h, px):
    raw = b''.join(b'\0' + bytes(c for x in range(w) for c in px(x, y)) for y in range(h))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    phys = struct.pack('>IIB', 3780, 3780, 1)  # 96 dpi
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'pHYs', phys) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def quadrant(x, y):
    if y < 160:
        return (255, 0, 0) if x < 240 else (0, 160, 0)
    return (0, 0, 255) if x < 240 else (255, 255, 0)


data = base64.b64encode(png(W, H, quadrant)).decode()


def cm(px):
    return '%.4fcm' % (px * 2.54 / 96)


def frame(name, w, h):
    return (f'<draw:frame draw:style-name="fr1" draw:name="{name}" text:anchor-type="as-char" '
            f'svg:width="{cm(w)}" svg:height="{cm(h)}"><draw:image><office:binary-data>{data}'
            '</office:binary-data></draw:image></draw:frame>')


fodt = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="fr1" style:family="graphic"><style:graphic-properties fo:clip="rect({cm(40)}, {cm(40)}, {cm(120)}, {cm(200)})" style:vertical-pos="top" style:vertical-rel="baseline"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Before the picture</text:p>
<text:p>{frame("crop", 240, 160)}</text:p>
<text:p>Half size</text:p>
<text:p>{frame("half", 120, 80)}</text:p>
<text:p>After the picture</text:p>
</office:text></office:body></office:document>
'''
with open('cropped.fodt', 'w') as f:
    f.write(fodt)
