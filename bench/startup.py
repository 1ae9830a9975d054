#!/usr/bin/env python3
"""Milliseconds from exec to the first frame of the main menu, with a full
roster of 908 players, in an 80x25 pseudo-terminal (median of 20 runs).

Usage: startup.py VELKEDIT
"""
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time


def num(v):
    return (" " if v >= 0 else "-") + str(abs(v)) + " "


def make_game(path):
    lines = [num(908)]
    for p in range(1, 909):
        lines += [f"Real Name {p}", f"Alias {p}", "Weapon", "Armour"]
        lines += [num(p * 1000 + f) for f in range(1, 18)]
    with open(os.path.join(path, "player.dat"), "wb") as out:
        out.write("".join(l + "\r\n" for l in lines).encode())


def one_run(binary, game):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(game)
        os.environ["TERM"] = "xterm-256color"
        os.execv(binary, [binary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    start = time.monotonic()
    data = b""
    while b"Quit" not in data:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            raise SystemExit("no first frame within 5 s")
        data += os.read(fd, 65536)
    elapsed = (time.monotonic() - start) * 1000
    os.write(fd, b"q")
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as game:
        make_game(game)
        times = [one_run(binary, game) for _ in range(20)]
    print(f"  start-up to first frame, 908 players: median {statistics.median(times):.1f} ms "
          f"(min {min(times):.1f}, max {max(times):.1f})")


main()
