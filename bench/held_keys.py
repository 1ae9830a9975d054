#!/usr/bin/env python3
"""Held keys over a slow link: bytes and seconds until the last frame.

Usage: held_keys.py VELKEDIT [TERM]

Runs the editor on a roster of 908 players in an 80x25 pseudo-terminal
behind an emulated link: what the editor writes is read at once (so the
pseudo-terminal never looks busy, as over SSH), then delivered to the far
terminal at RATE bytes a second after half a round trip; keys and the far
terminal's answers to status requests (ESC [ 5 n, answered ESC [ 0 n) take
half a round trip back. For each case it prints the bytes sent from the
first key to the last frame and the seconds from the last key pressed to
the last byte delivered, next to the same for one jump straight to the
final screen (the "#" or "/" prompt answered: from the Enter pressed):

  player editor, 100 Right one every 30 ms   (jump: # 101 Enter)
  player list, 500 Down one every 30 ms      (jump: / Alias 501 Enter)
  player editor, 100 Right at once
  the same two held keys on a far terminal that never answers

and the seconds from one key to its frame on a fast link (no rate, no
delay, answering at once). TERM defaults to xterm-256color.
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

RATE = 960           # bytes a second delivered to the far terminal
HALF_TRIP = 0.05     # seconds each way (a round trip of 100 ms)
KEY_GAP = 0.03       # seconds between held keys, as autorepeat sends them
QUIET = 0.6          # seconds without output that end a case
TIMEOUT = 300.0
REQUEST, ANSWER = b"\x1b[5n", b"\x1b[0n"
RIGHT, DOWN, HOME = b"\x1b[C", b"\x1b[B", b"\x1b[H"


def num(v):
    return (" " if v >= 0 else "-") + str(abs(v)) + " "


def make_game(path):
    lines = [num(908)]
    for p in range(1, 909):
        lines += [f"Real Name {p}", f"Alias {p}", "Weapon", "Armour"]
        lines += [num(p * 1000 + f) for f in range(1, 18)]
    with open(os.path.join(path, "player.dat"), "wb") as out:
        out.write("".join(l + "\r\n" for l in lines).encode())


class Link:
    """The line between the editor's pseudo-terminal and the far terminal."""

    def __init__(self, fd, answers=True):
        self.fd = fd
        self.answers = answers
        self.slow = False
        self.line_free = 0.0   # when the far end has received all sent so far
        self.to_editor = []    # (when, bytes) still on their way back
        self.tail = b""        # the last bytes delivered, for a split request
        self.seen = b""        # what arrived since the last look

    def _read(self, now):
        """Takes what the editor wrote; returns how many bytes and when the
        last of them reaches the far terminal."""
        data = os.read(self.fd, 65536)
        self.seen += data
        if not self.slow:
            done = now
            arrivals = [now] * len(data)
        else:
            start = max(self.line_free, now + HALF_TRIP)
            arrivals = [start + (i + 1) / RATE for i in range(len(data))]
            done = arrivals[-1] if arrivals else now
            self.line_free = done
        if self.answers:
            stream = self.tail + data
            at = stream.find(REQUEST)
            while at >= 0:
                end = at + len(REQUEST) - len(self.tail) - 1
                delay = HALF_TRIP if self.slow else 0.0
                self.to_editor.append((arrivals[end] + delay, ANSWER))
                at = stream.find(REQUEST, at + 1)
            self.tail = stream[-(len(REQUEST) - 1):]
        return len(data), done

    def run(self, keys, gap=0.0, must_contain=b""):
        """Presses `keys` (one every `gap` seconds, or all at once) and runs
        the link until the editor goes quiet. Returns the bytes written from
        the first key on, and the seconds from the last key pressed to the
        last byte delivered."""
        start = time.monotonic()
        delay = HALF_TRIP if self.slow else 0.0
        if gap:
            pressed = [start + i * gap for i in range(len(keys))]
            self.to_editor += [(t + delay, k) for t, k in zip(pressed, keys)]
        else:
            pressed = [start]
            self.to_editor.append((start + delay, b"".join(keys)))
        last_key = pressed[-1]
        received, last_byte, last_output = 0, last_key, start
        self.seen = b""
        while True:
            now = time.monotonic()
            if now - start > TIMEOUT:
                raise SystemExit("no end within %d s" % TIMEOUT)
            self.to_editor.sort(key=lambda e: e[0])
            while self.to_editor and self.to_editor[0][0] <= now:
                os.write(self.fd, self.to_editor.pop(0)[1])
                last_output = max(last_output, now)  # quiet counts from the last input too
            settled = not self.to_editor and now >= max(self.line_free, last_key)
            if settled and now - last_output >= QUIET and must_contain in self.seen:
                return received, last_byte - last_key
            wake = min([e[0] for e in self.to_editor] + [now + 0.05])
            ready, _, _ = select.select([self.fd], [], [], max(0.0, wake - now))
            if ready:
                n, done = self._read(time.monotonic())
                received += n
                last_byte = max(last_byte, done)
                last_output = time.monotonic()

    def settle(self, keys=b"", must_contain=b""):
        """Presses keys and waits for the output to settle."""
        self.run([keys] if keys else [], must_contain=must_contain)


def start_editor(binary, term, work):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(work)
        env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execve(binary, [binary], env)
    return pid, fd


def to_editor(link):
    link.settle(must_contain=b"Quit")
    link.settle(b"p", b"maintenance")
    link.settle(b"x", b"Alias 1")


def jump(link, prompt, answer):
    link.settle(HOME)
    link.settle(prompt + answer, answer)
    return link.run([b"\r"])


def held_cases(link, at_once):
    """The held keys against their jumps, on the slow link."""
    results = []
    link.slow = True
    to_editor(link)
    held = link.run([RIGHT] * 100, gap=KEY_GAP)
    results.append(("player editor, 100 Right one every 30 ms", held, jump(link, b"#", b"101")))
    if at_once:
        link.settle(HOME)
        held = link.run([RIGHT] * 100)
        results.append(("player editor, 100 Right at once", held, jump(link, b"#", b"101")))
    link.settle(HOME + b"l", b"Player List")
    link.settle(HOME)
    held = link.run([DOWN] * 500, gap=KEY_GAP)
    results.append(("player list, 500 Down one every 30 ms", held, jump(link, b"/", b"Alias 501")))
    return results


def fast_key(link):
    """Seconds from one key to its frame on a fast link, the best of 20."""
    to_editor(link)
    best = None
    for _ in range(20):
        link.settle(HOME)
        link.seen = b""
        start = time.monotonic()
        os.write(link.fd, RIGHT)
        while True:
            ready, _, _ = select.select([link.fd], [], [], 5)
            if not ready:
                raise SystemExit("no frame for a key on the fast link")
            link._read(time.monotonic())
            if b"\x1b" in link.seen:
                break
        took = time.monotonic() - start
        best = took if best is None else min(best, took)
        for when, data in link.to_editor:
            os.write(link.fd, data)
        link.to_editor = []
    return best


def session(binary, term, answers, work, body):
    pid, fd = start_editor(binary, term, work)
    try:
        return body(Link(fd, answers))
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    term = sys.argv[2] if len(sys.argv) > 2 else "xterm-256color"
    work = tempfile.mkdtemp()
    try:
        make_game(work)
        answering = session(binary, term, True, work, lambda link: held_cases(link, True))
        silent = session(binary, term, False, work, lambda link: held_cases(link, False))
        fast = session(binary, term, True, work, fast_key)
        print("TERM=%s, 80x25, %d B/s, round trip %d ms, held keys %d ms apart" % (
            term, RATE, HALF_TRIP * 2000, KEY_GAP * 1000))
        for title, results in (("far terminal answering", answering), ("far terminal never answering", silent)):
            print(title)
            for label, (held_bytes, held_s), (jump_bytes, jump_s) in results:
                print("  %-42s %6d B %6.2f s   jump %5d B %5.2f s   %.2fx B, %.2f s of %.2f allowed" % (
                    label, held_bytes, held_s, jump_bytes, jump_s, held_bytes / jump_bytes, held_s,
                    1.5 * jump_s + 0.3))
        print("one key on a fast link: %.4f s to its frame (best of 20)" % fast)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
