#!/usr/bin/env python3
"""Waits for a top-level X window of the given WM_CLASS and closes it as a window manager
does: a WM_DELETE_WINDOW message, which the program may answer by ending normally.
Usage: close-window.py WM_CLASS TIMEOUT_SECONDS [SETTLE_SECONDS]
Exits 0 once the message is sent, 1 when no such window appeared in time."""
import sys
import time

from Xlib import X, display, protocol


def find(disp, wm_class):
    for window in disp.screen().root.query_tree().children:
        try:
            names = window.get_wm_class()
            attributes = window.get_attributes()
        except Exception:  # the window went away meanwhile
            continue
        if names and wm_class in names and attributes.map_state == X.IsViewable:
            return window
    return None


def main():
    wm_class, timeout = sys.argv[1], float(sys.argv[2])
    settle = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    disp = display.Display()
    deadline = time.monotonic() + timeout
    window = find(disp, wm_class)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.2)
        window = find(disp, wm_class)
    if window is None:
        print(f"no window of class {wm_class} within {timeout:g} s", file=sys.stderr)
        return 1
    print(f"window {window.id:#x} shown: {window.get_wm_name()}")
    time.sleep(settle)  # let the program run a little before it is closed
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    disp.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
