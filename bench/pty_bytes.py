#!/usr/bin/env python3
"""Counts the bytes velkedit writes to a pseudo-terminal per key.

Usage: pty_bytes.py VELKEDIT DEMO_GAME_DIR [TERM[:ROWS] ...]

Runs the editor in a scratch copy of the game directory (TERM defaults to
xterm-256color, ROWS to 25; give several to compare) and prints, for each
step, the bytes the terminal received until the output went quiet: the first
frame of the main menu, one key that changes one value there, the player
editor's first frame, one changed value on it, browsing to the next player
and to the last, the player list's first frame and one step of its mark, and
the help page. With strace at hand it also counts the write() calls of each
step, each of which may travel as a packet of its own over SSH.
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

QUIET = 0.4      # seconds without output that end a frame
TIMEOUT = 10.0

# (label, keys sent, text the frame must contain)
STEPS = [
    ("main menu, first frame", b"", b"Velkmoor Editors"),
    ("main menu, F (one value changes)", b"f", b"Yes"),
    (None, b"p", b"maintenance"),
    ("player editor, first frame (P, then a key past the warning)", b"x", b"Player Editor"),
    ("player editor, M (one value changes)", b"m", b""),
    ("player editor, Right (next player)", b"\x1b[C", b""),
    ("player editor, Left (back)", b"\x1b[D", b""),
    ("player editor, End (last player)", b"\x1b[F", b""),
    ("player list, L (first frame)", b"l", b"Player List"),
    ("player list, Up (the mark moves one row)", b"\x1b[A", b""),
    ("player list help, F1", b"\x1bOP", b"Help"),
]


def read_frame(fd, must_contain):
    data = b""
    deadline = time.monotonic() + TIMEOUT
    last = time.monotonic()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            last = time.monotonic()
        elif time.monotonic() - last >= QUIET and (must_contain in data or not must_contain):
            break
    if must_contain and must_contain not in data:
        raise SystemExit("expected output not seen: %r" % must_contain)
    return data


def wait_for_end(pid):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return True
        time.sleep(0.05)
    return False


def writes_so_far(log):
    """The write() calls to the terminal that strace has logged."""
    if log is None:
        return 0
    with open(log) as f:
        return sum(1 for line in f if line.startswith("write(1,"))


def measure(binary, game, term, rows):
    work = tempfile.mkdtemp()
    try:
        shutil.copytree(game, os.path.join(work, "game"))
        strace = shutil.which("strace")
        log = os.path.join(work, "writes.log") if strace else None
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
            os.chdir(os.path.join(work, "game"))
            env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            argv = [strace, "-o", log, "-e", "trace=write", "-e", "signal=none", binary] if strace else [binary]
            os.execve(argv[0], argv, env)
        results = []
        pending = 0
        writes = 0
        for label, keys, expect in STEPS:
            if keys:
                os.write(fd, keys)
            frame = read_frame(fd, expect)
            pending += len(frame)
            if label is not None:
                total = writes_so_far(log)
                results.append((label, pending, total - writes if log else None))
                writes = total
                pending = 0
        # The editor ends on a stop signal (under strace: strace's child).
        editor = pid
        if log is not None:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                editor = int(f.read().split()[0])
        os.kill(editor, signal.SIGTERM)
        read_frame(fd, b"")
        if not wait_for_end(pid):
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            raise SystemExit("the editor did not end on SIGTERM")
        os.close(fd)
        return results
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    game = os.path.abspath(sys.argv[2])
    terms = sys.argv[3:] or ["xterm-256color"]
    for given in terms:
        term, _, rows = given.partition(":")
        rows = int(rows or 25)
        print("TERM=%s, 80x%d" % (term, rows))
        for label, count, writes in measure(binary, game, term, rows):
            calls = "" if writes is None else " in %d write()" % writes
            print("  %-62s %6d bytes%s" % (label, count, calls))


if __name__ == "__main__":
    main()
