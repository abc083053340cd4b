#!/usr/bin/env python3
"""An sshfs mount over loopback for the benchmarks, set up for one run and taken down after.

    bench/sshfs_rig.py [--delay MS] -- COMMAND...   runs COMMAND with $SSHFS_EXPORT (the
                                                    directory served) and $SSHFS_MOUNT (its
                                                    sshfs view) in its environment

An sshd of its own, on 127.0.0.1 only, on a free high port, with host and user keys made
for the run; sshfs with every cache off (dir_cache=no, the entry, attribute and negative
timeouts 0), so that each call is a round trip; and, for --delay, a TCP relay between
ssh and sshd that holds each chunk for half the round trip each way (this kernel has no
netem). Nothing listens beyond the run, and no traffic leaves 127.0.0.1.
"""
import argparse
import asyncio
import contextlib
import logging
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def wait_for_port(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("sshd ended at once, status %d" % process.returncode)
        with contextlib.suppress(OSError), socket.create_connection((LOOPBACK, port), 0.2):
            return
        time.sleep(0.05)
    raise RuntimeError("sshd does not listen on port %d" % port)


class DelayRelay:
    """Forwards 127.0.0.1:port to 127.0.0.1:target, each chunk sent on after `delay`
    seconds, in order, in both directions."""

    def __init__(self, target, delay):
        self.target, self.delay, self.port = target, delay, free_port()
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        self.ready.wait()

    def _run(self):
        asyncio.set_event_loop(self.loop)
        self.server = self.loop.run_until_complete(
            asyncio.start_server(self._connection, LOOPBACK, self.port))
        self.ready.set()
        self.loop.run_forever()

    async def _pump(self, reader, writer):
        queue = asyncio.Queue()

        async def send():
            while True:
                due, data = await queue.get()
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    break
                writer.write(data)
                await writer.drain()
            with contextlib.suppress(OSError):
                writer.close()

        sender = asyncio.create_task(send())
        with contextlib.suppress(OSError):
            while True:
                data = await reader.read(1 << 16)
                queue.put_nowait((self.loop.time() + self.delay, data))
                if not data:
                    break
        queue.put_nowait((self.loop.time() + self.delay, b""))
        await sender

    async def _connection(self, reader, writer):
        upstream_reader, upstream_writer = await asyncio.open_connection(LOOPBACK, self.target)
        for stream in (writer, upstream_writer):
            stream.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(self._pump(reader, upstream_writer),
                             self._pump(upstream_reader, writer))

    def close(self):
        logging.getLogger("asyncio").setLevel(logging.CRITICAL)  # the pumps die with it
        self.loop.call_soon_threadsafe(self.server.close)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


@contextlib.contextmanager
def sshfs(delay_ms=0.0, parent=None):
    """Yields (export, mount): a fresh directory and its sshfs view."""
    for tool in ("/usr/sbin/sshd", "sshfs", "ssh-keygen"):
        if not shutil.which(tool):
            raise RuntimeError("%s is missing: scripts/deps.sh installs openssh-server and sshfs"
                               % tool)
    work = tempfile.mkdtemp(prefix="kalvix-sshfs-", dir=parent)
    os.chmod(work, 0o700)
    sshd = relay = None
    mount = os.path.join(work, "mount")
    mounted = False
    try:
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(work, key)], check=True)
        shutil.copy(os.path.join(work, "user_key.pub"), os.path.join(work, "authorized_keys"))
        port = free_port()
        config = os.path.join(work, "sshd_config")
        with open(config, "w") as f:
            f.write("\n".join([
                "ListenAddress %s" % LOOPBACK, "Port %d" % port,
                "HostKey %s/host_key" % work, "AuthorizedKeysFile %s/authorized_keys" % work,
                "PidFile %s/sshd.pid" % work, "PermitRootLogin prohibit-password",
                "PasswordAuthentication no", "KbdInteractiveAuthentication no", "UsePAM no",
                "StrictModes no", "Subsystem sftp internal-sftp", ""]))
        os.makedirs("/run/sshd", exist_ok=True)  # its privilege separation directory
        sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                                stderr=subprocess.DEVNULL)
        wait_for_port(port, sshd)
        if delay_ms > 0:
            relay = DelayRelay(port, delay_ms / 2000.0)
            port = relay.port
        export = os.path.join(work, "export")
        os.mkdir(export)
        os.mkdir(mount)
        options = ["IdentityFile=%s/user_key" % work, "StrictHostKeyChecking=no",
                   "UserKnownHostsFile=/dev/null", "BatchMode=yes", "dir_cache=no",
                   "entry_timeout=0", "attr_timeout=0", "negative_timeout=0"]
        subprocess.run(["sshfs", "-p", str(port), "-o", ",".join(options),
                        "root@%s:%s" % (LOOPBACK, export), mount], check=True)
        mounted = True
        yield export, mount
    finally:
        if mounted:
            subprocess.run(["fusermount3", "-u", mount], check=False)
            time.sleep(0.5)  # the session's sshd ends while its parent is there to reap it
        if relay:
            relay.close()
        if sshd:
            sshd.terminate()
            sshd.wait(10)
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--delay", type=float, default=0.0, help="added round trip, in ms")
    ap.add_argument("command", nargs="+")
    a = ap.parse_args()
    with sshfs(a.delay) as (export, mount):
        env = dict(os.environ, SSHFS_EXPORT=export, SSHFS_MOUNT=mount)
        return subprocess.run(a.command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
