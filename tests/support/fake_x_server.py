#!/usr/bin/env python3
"""A fake X server, for the tests that need a display which answers but lets no client in:
it listens on the abstract socket of a free display number, answers every connection
setup with a refusal ("Failed"), and ends when its standard input closes. Run as a
program it prints the display number once it listens.

Usage: fake_x_server.py
"""
import os
import socket
import struct
import sys
import threading


def x_refusal(setup: bytes) -> bytes:
    """The reply "Failed" to an X connection setup, in the client's byte order."""
    order = "<" if setup[:1] == b"l" else ">"
    reason = b"refused by the fake X server"
    padded = reason + b"\0" * (-len(reason) % 4)
    return struct.pack(order + "BBHHH", 0, len(reason), 11, 0, len(padded) // 4) + padded


def bind_abstract_x(number: int) -> socket.socket:
    """The abstract socket Xlib tries first for display `number`, bound."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        sock.bind("\0/tmp/.X11-unix/X%d" % number)
    except OSError:
        sock.close()
        raise
    return sock


def free_display(bind):
    """A display number whose socket `bind` can bind, and the bound socket."""
    for number in range(700 + os.getpid() % 200, 1000):
        try:
            return number, bind(number)
        except OSError:
            continue
    sys.exit("FAIL: no free display number")


class Listener:
    """Accepts connections on `sock` in a thread and keeps them open; with `answer`, answers
    each one's first message (12 bytes, an X connection setup) with answer(message)."""

    def __init__(self, sock, answer=None):
        self.sock = sock
        self.answer = answer
        self.connections = []
        sock.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                return
            self.connections.append(connection)
            if self.answer is not None:
                try:
                    connection.sendall(self.answer(connection.recv(12)))
                except OSError:
                    pass

    def close(self):
        self.sock.close()
        for connection in self.connections:
            connection.close()


if __name__ == "__main__":
    number, sock = free_display(bind_abstract_x)
    server = Listener(sock, x_refusal)
    print(number, flush=True)
    sys.stdin.read()
    server.close()
