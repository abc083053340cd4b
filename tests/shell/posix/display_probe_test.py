#!/usr/bin/env python3
"""The display probe: a display server that accepts and never answers counts as no
display once its time is up, on each way the program reaches one (X by its abstract
socket or its socket file, X over TCP, Wayland); one that answers gets the window module; --no-window
asks no display at all.

The servers here are listeners of this script: "silent" ones accept and never write,
and a fake X server (tests/support/fake_x_server.py) answers every connection setup
with a refusal, which is an answer. All on 127.0.0.1 or local sockets, stopped when the
script ends.

Usage: display_probe_test.py KALVIX
"""
import atexit
import os
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from fake_x_server import Listener, bind_abstract_x, free_display, x_refusal  # noqa: E402

kalvix = sys.argv[1]
failures = []
# A run that waits on a dead display never ends: this long is a hang, not slowness.
HANG = 30


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def path_x(number):
    """The X socket in the file system, for a display whose abstract socket is free: Xlib
    tries that one first, and falls back to this."""
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    path = "/tmp/.X11-unix/X%d" % number
    if os.path.exists(path):
        raise OSError("taken")
    bind_abstract_x(number).close()
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.bind(path)
    atexit.register(lambda: os.path.exists(path) and os.unlink(path))
    return sock


def tcp_x(number):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 6000 + number))
    return sock


def run(args, environment, trace=False):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_DEBUG")}
    env.update(environment)
    if trace:
        env["LD_DEBUG"] = "files"  # the dynamic loader names each library it loads
    try:
        return subprocess.run([kalvix] + args, env=env, capture_output=True, text=True,
                              timeout=HANG, cwd="/")
    except subprocess.TimeoutExpired:
        fail(f"kalvix {args} with {environment} still waits after {HANG} s")
        return None


missing = "/nonexistent/Нет"
line = f"kalvix: {missing}: File not found.\n"

with tempfile.TemporaryDirectory() as scratch:
    x_number, x_sock = free_display(bind_abstract_x)
    path_number, path_sock = free_display(path_x)
    tcp_number, tcp_sock = free_display(tcp_x)
    wayland_path = os.path.join(scratch, "wayland-silent")
    wayland_sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    wayland_sock.bind(wayland_path)
    silent = [Listener(x_sock), Listener(path_sock), Listener(tcp_sock), Listener(wayland_sock)]
    displays = {
        "X by its abstract socket": {"DISPLAY": f":{x_number}"},
        "X by its socket in /tmp/.X11-unix": {"DISPLAY": f"unix:{path_number}"},
        "X over TCP": {"DISPLAY": f"127.0.0.1:{tcp_number}.0"},
        "Wayland": {"WAYLAND_DISPLAY": wayland_path},
        "Wayland asked for by name, and X": {"WAYLAND_DISPLAY": wayland_path,
                                             "DISPLAY": f":{x_number}",
                                             "QT_QPA_PLATFORM": "wayland;xcb"},
    }
    for what, environment in displays.items():
        failed = run(["r", "o", missing], environment, trace=True)
        if failed is not None:
            if failed.returncode != 1 or ("\n" + line) not in failed.stderr:
                fail(f"{what}: a failed run gave {failed.returncode}: {failed.stderr[-300:]!r}")
            if "kalvix-window" in failed.stderr or "libQt" in failed.stderr:
                fail(f"{what}: the window module was loaded for a display that never answered")
        window = run([], environment)
        if window is not None and (window.returncode != 1 or window.stderr !=
                                   "kalvix: cannot open the window: no display\n"):
            fail(f"{what}: kalvix alone gave {window.returncode}: {window.stderr!r}")
    for listener, what in zip(silent, ("abstract X", "X socket file", "TCP X", "Wayland")):
        if not listener.connections:
            fail(f"the {what} listener was never asked: the test tests nothing there")
        listener.close()

    # A server that answers, even with a refusal, is a display: the module is loaded and
    # finds out for itself.
    refusing_number, refusing_sock = free_display(bind_abstract_x)
    refusing = Listener(refusing_sock, x_refusal)
    environment = {"DISPLAY": f":{refusing_number}"}
    shown = run(["r", "o", missing], environment, trace=True)
    if shown is not None:
        if shown.returncode != 1 or ("\n" + line) not in shown.stderr:
            fail(f"answering X: a failed run gave {shown.returncode}: {shown.stderr[-300:]!r}")
        if "kalvix-window.so" not in shown.stderr:
            fail("answering X: the window module was not loaded")
    asked = len(refusing.connections)
    if asked == 0:
        fail("answering X: no display was asked")
    # --no-window: the line and exit 1, no display asked, no module loaded.
    alone = run(["--no-window", "r", "o", missing], environment, trace=True)
    if alone is not None:
        if alone.returncode != 1 or ("\n" + line) not in alone.stderr:
            fail(f"--no-window: {alone.returncode}: {alone.stderr[-300:]!r}")
        if "kalvix-window" in alone.stderr:
            fail("--no-window: the window module was loaded")
    if len(refusing.connections) != asked:
        fail("--no-window: the display was asked")
    refusing.close()

sys.exit(1 if failures else 0)
