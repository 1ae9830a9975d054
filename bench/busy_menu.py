#!/usr/bin/env python3
"""The main menu on a busy machine: seconds per redraw and for 101 keys.

Usage: busy_menu.py VELKEDIT [PROCESSES]

Runs the editor in an 80x25 pseudo-terminal read at once (its status
requests answered at once, as a local terminal does), first beside no
extra processes, then beside PROCESSES (default 4000) sleeping ones of
which every fourth holds 50 more descriptors open. For each it prints the
median seconds from an F key (which toggles "Fossil Enabled" and redraws
the menu) to the last byte of its frame, over 21 keys a second or more
apart, and the seconds from 101 F keys sent at once to the last byte of the
last frame. The time to the first menu (start-up, which waits for the first
scan of who holds the game's files) is printed too.
"""
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

QUIET = 0.05     # seconds without output that end a frame
REQUEST, ANSWER = b"\x1b[5n", b"\x1b[0n"


class Editor:
    def __init__(self, binary, work):
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(work)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.execve(binary, [binary], env)
        self.pid, self.fd = pid, fd

    def until_quiet(self, must_contain=b""):
        """Reads (answering requests) until the output goes quiet; returns
        when the last byte came."""
        data, last = b"", None
        while True:
            ready, _, _ = select.select([self.fd], [], [], QUIET)
            if ready:
                chunk = os.read(self.fd, 65536)
                last = time.monotonic()
                data += chunk
                for _ in range(chunk.count(REQUEST)):
                    os.write(self.fd, ANSWER)
            elif last is not None and must_contain in data:
                return last

    def timed(self, keys):
        start = time.monotonic()
        os.write(self.fd, keys)
        return self.until_quiet() - start

    def stop(self):
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def measure(binary, work):
    start = time.monotonic()
    editor = Editor(binary, work)
    try:
        first = editor.until_quiet(b"Quit") - start
        redraws = []
        for _ in range(21):
            time.sleep(1.0)  # past the one-a-second spacing of the scans
            redraws.append(editor.timed(b"f"))
        time.sleep(1.0)
        burst = editor.timed(b"f" * 101)
        return first, statistics.median(redraws), burst
    finally:
        editor.stop()


def sleepers(count):
    """Starts `count` sleeping processes, every fourth with 50 more open
    descriptors; returns them."""
    held = [os.open(os.devnull, os.O_RDONLY) for _ in range(50)]
    procs = []
    try:
        for i in range(count):
            procs.append(subprocess.Popen(["sleep", "3600"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, pass_fds=held if i % 4 == 0 else ()))
    finally:
        for fd in held:
            os.close(fd)
    return procs


def census():
    processes = descriptors = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            processes += 1
            try:
                descriptors += len(os.listdir("/proc/%s/fd" % entry))
            except OSError:
                pass
    return processes, descriptors


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    work = tempfile.mkdtemp()
    procs = []
    try:
        with open(os.path.join(work, "player.dat"), "wb") as out:
            out.write(b" 0 \r\n")
        rows = [("beside none",) + census() + measure(binary, work)]
        procs = sleepers(count)
        rows.append(("beside %d sleeping" % count,) + census() + measure(binary, work))
        for label, processes, descriptors, first, redraw, burst in rows:
            print("%-22s %5d processes %6d descriptors: first menu %.3f s, redraw %.4f s (median of 21), "
                  "101 keys at once %.3f s" % (label, processes, descriptors, first, redraw, burst))
    finally:
        for p in procs:
            p.kill()
        for p in procs:
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
