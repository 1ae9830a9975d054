#!/usr/bin/env python3
"""Held keys over a slow line: bytes and seconds until the last frame.

Usage: held_keys.py VELKEDIT [TERM]

Runs the editor on a roster of 908 players in an 80x25 pseudo-terminal whose
reader drains 960 bytes a second (a 9600-baud line) while keys are pressed,
and as fast as it can in between. For each case it prints the bytes the
terminal received from the keys to the last frame and the seconds until that
frame had been read, next to the same for one jump straight to the final
screen (the "#" or "/" prompt answered, the Enter's frame alone):

  player editor, 100 Right at once     (jump: # 101 Enter)
  player list, 100 Down at once        (jump: / Alias 101 Enter)
  player list, 500 Down at once        (jump: / Alias 501 Enter)
  player editor, 100 Right one every 30 ms, as autorepeat sends them

TERM defaults to xterm-256color.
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

RATE = 960        # bytes a second the slow reader takes
TICK = 0.01       # seconds between its reads
QUIET = 0.6       # seconds without output that end a frame
TIMEOUT = 180.0


def num(v):
    return (" " if v >= 0 else "-") + str(abs(v)) + " "


def make_game(path):
    lines = [num(908)]
    for p in range(1, 909):
        lines += [f"Real Name {p}", f"Alias {p}", "Weapon", "Armour"]
        lines += [num(p * 1000 + f) for f in range(1, 18)]
    with open(os.path.join(path, "player.dat"), "wb") as out:
        out.write("".join(l + "\r\n" for l in lines).encode())


def drain(fd, must_contain=b""):
    """Reads as fast as it can until the output goes quiet."""
    data = b""
    last = time.monotonic()
    while time.monotonic() - last < QUIET or must_contain not in data:
        if time.monotonic() - last > TIMEOUT:
            raise SystemExit("expected output not seen: %r" % must_contain)
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            data += os.read(fd, 65536)
            last = time.monotonic()
    return data


def slow(fd, keys, gap=0.0):
    """Sends the keys (one every `gap` seconds, or all at once) while
    reading at RATE; returns the bytes read and the seconds from the first
    key to the last byte."""
    start = time.monotonic()
    pending = list(keys) if gap else [b"".join(keys)]
    next_send = start
    budget = 0.0
    received = 0
    last = start
    while pending or time.monotonic() - last < QUIET:
        now = time.monotonic()
        if now - start > TIMEOUT:
            raise SystemExit("no end within %d s" % TIMEOUT)
        if pending and now >= next_send:
            os.write(fd, pending.pop(0))
            next_send += gap
        budget = min(budget + RATE * TICK, RATE * TICK * 2)
        ready, _, _ = select.select([fd], [], [], 0)
        if ready and budget >= 1:
            chunk = os.read(fd, int(budget))
            budget -= len(chunk)
            received += len(chunk)
            last = time.monotonic()
        time.sleep(TICK)
    return received, last - start


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    term = sys.argv[2] if len(sys.argv) > 2 else "xterm-256color"
    right, down, home = b"\x1b[C", b"\x1b[B", b"\x1b[H"
    work = tempfile.mkdtemp()
    try:
        make_game(work)
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(work)
            env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.execve(binary, [binary], env)
        drain(fd, b"Quit")
        os.write(fd, b"p")
        drain(fd, b"maintenance")
        os.write(fd, b"x")
        drain(fd, b"Alias 1")

        def jump(prompt, answer):
            os.write(fd, home)
            drain(fd)
            os.write(fd, prompt + answer)
            drain(fd, answer)
            return slow(fd, [b"\r"])

        results = []
        held = slow(fd, [right] * 100)
        results.append(("player editor, 100 Right at once", held, jump(b"#", b"101")))
        os.write(fd, home + b"l")
        drain(fd, b"Player List")
        for count in (100, 500):
            os.write(fd, home)
            drain(fd)
            held = slow(fd, [down] * count)
            results.append(("player list, %d Down at once" % count, held,
                            jump(b"/", b"Alias %d" % (count + 1))))
        os.write(fd, b"q")
        drain(fd, b"Alias")
        os.write(fd, home)
        drain(fd)
        held = slow(fd, [right] * 100, gap=0.03)
        results.append(("player editor, 100 Right one every 30 ms", held, jump(b"#", b"101")))

        print("TERM=%s, 80x25, %d B/s" % (term, RATE))
        for label, (held_bytes, held_s), (jump_bytes, jump_s) in results:
            print("  %-44s %6d B %6.2f s   jump %5d B %5.2f s   %.2fx B %.2fx s" % (
                label, held_bytes, held_s, jump_bytes, jump_s, held_bytes / jump_bytes, held_s / jump_s))
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(fd)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
