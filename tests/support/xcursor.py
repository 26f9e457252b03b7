#!/usr/bin/env python3
"""The pointer's cursor as the X server shows it: prints its name (empty when the cursor has
none), its position, hot spot and size on one line, and writes its pixels to the PAM file given
as the first argument (when one is given). Reads the server through the XFixes extension."""
import ctypes
import sys


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def main():
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    major, minor = ctypes.c_int(4), ctypes.c_int(0)
    xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
    image = xfixes.XFixesGetCursorImage(display).contents
    name = image.name.decode() if image.name else ""
    print(name or "-", image.x, image.y, image.xhot, image.yhot, image.width, image.height)
    if len(sys.argv) > 1:
        data = bytearray()
        for i in range(image.width * image.height):
            argb = image.pixels[i] & 0xFFFFFFFF
            data += bytes(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24))
        with open(sys.argv[1], "wb") as f:
            f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                    % (image.width, image.height))
            f.write(bytes(data))


main()
