#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the navigation bar's folder tabs of a running Tarvik from outside the
process, through the AT-SPI bus, as a screen reader does, and presses one.

Run inside a private session bus (dbus-run-session) with the program path as
the only argument. Starts its own Xvfb and the program; exits 0 when the five
tabs are found with their captions and a press opens a folder, 1 on a fault
and 77 when a part of the accessibility stack is missing here.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
CAPTIONS = ["Validate User", "Get QSL Route", "Verify QSO", "Send Kardo", "Import Log"]


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def start_xvfb():
    """Xvfb on a free display; the display number comes back on a pipe."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        os.set_blocking(pipe.fileno(), False)
        while time.monotonic() < deadline and not number.endswith(b"\n"):
            try:
                chunk = pipe.read(16)
            except BlockingIOError:
                chunk = None
            if chunk:
                number += chunk
            elif xvfb.poll() is not None:
                break
            else:
                time.sleep(0.05)
    if not number.strip():
        xvfb.kill()
        xvfb.wait()
        skip("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def find_application(pyatspi, name, deadline):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def page_tabs(pyatspi, root):
    found = []

    def walk(node, depth):
        if node is None or depth > 12:
            return
        if node.getRole() == pyatspi.ROLE_PAGE_TAB:
            found.append(node)
            return
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    walk(root, 0)
    return found


def main():
    if len(sys.argv) != 2:
        fail("usage: atspi_readfolders.py PROGRAM")
    program = sys.argv[1]
    for tool in ("Xvfb",):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        skip("no session bus (run under dbus-run-session)")
    try:
        import pyatspi
    except ImportError:
        skip("python3-pyatspi is not installed")

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="tarvik-atspi-")
    tarvik = None
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                   NO_AT_BRIDGE="0")
        env.pop("QT_ACCESSIBILITY", None)
        tarvik = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        app = find_application(pyatspi, "Tarvik", deadline)
        if app is None:
            if tarvik.poll() is not None:
                fail("the program ended: " + tarvik.stderr.read().decode(errors="replace"))
            skip("the program never appeared on the accessibility bus")

        tabs = []
        while time.monotonic() < deadline:
            tabs = page_tabs(pyatspi, app)
            if len(tabs) >= len(CAPTIONS):
                break
            time.sleep(0.2)
        names = [tab.name for tab in tabs]
        print("page tabs:", names)
        if names != CAPTIONS:
            fail("expected the tabs %s, read %s" % (CAPTIONS, names))
        if tabs[0].parent.getRole() != pyatspi.ROLE_PAGE_TAB_LIST:
            fail("the tabs' parent is not a page tab list")
        if not tabs[0].getState().contains(pyatspi.STATE_SELECTED):
            fail("the first folder is not selected at start")

        last = tabs[-1]
        action = last.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail("the Import Log tab has no press action: %s" % names)
        action.doAction(names.index("Press"))
        while time.monotonic() < deadline and not last.getState().contains(pyatspi.STATE_SELECTED):
            time.sleep(0.1)
        if not last.getState().contains(pyatspi.STATE_SELECTED):
            fail("pressing Import Log did not select it")
        if tabs[0].getState().contains(pyatspi.STATE_SELECTED):
            fail("Validate User stays selected after Import Log was pressed")
        print("pressed Import Log: selected")
        return 0
    finally:
        for process in (tarvik, xvfb):
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
