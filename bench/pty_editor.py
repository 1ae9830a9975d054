"""The editor in an 80x25 pseudo-terminal, for the benchmarks that drive
its screens: started, and read until a text comes."""
import fcntl
import os
import pty
import select
import struct
import termios
import time


def editor_in_pty(argv, dir):
    """Runs argv (the editor, or a program that runs it) in dir on a new
    80x25 pty with TERM=xterm-256color; returns (pid, fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(dir)
        os.environ["TERM"] = "xterm-256color"
        os.execv(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, text, limit=10):
    """What the editor wrote up to and including `text`; ends the benchmark
    when it does not come within `limit` seconds."""
    data = b""
    deadline = time.monotonic() + limit
    while text not in data:
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            raise SystemExit(f"no {text!r} within {limit} s")
        data += os.read(fd, 65536)
    return data
