#!/usr/bin/env python3
"""Counts the bytes velkedit writes to an 80x25 pseudo-terminal per key.

Usage: pty_bytes.py VELKEDIT DEMO_GAME_DIR [TERM ...]

Runs the editor in a scratch copy of the game directory (TERM defaults to
xterm-256color; give several to compare) and prints, for each step, the bytes
the terminal received until the output went quiet: the first frame of the
main menu, one key that changes one value there, the player editor's first
frame, one changed value on it, browsing to the next player and to the last,
the player list's first frame and one step of its mark, and the help page.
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


def measure(binary, game, term):
    work = tempfile.mkdtemp()
    try:
        shutil.copytree(game, os.path.join(work, "game"))
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(os.path.join(work, "game"))
            env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.execve(binary, [binary], env)
        results = []
        pending = 0
        for label, keys, expect in STEPS:
            if keys:
                os.write(fd, keys)
            frame = read_frame(fd, expect)
            pending += len(frame)
            if label is not None:
                results.append((label, pending))
                pending = 0
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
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
    for term in terms:
        print("TERM=%s, 80x25" % term)
        for label, count in measure(binary, game, term):
            print("  %-62s %6d bytes" % (label, count))


if __name__ == "__main__":
    main()
