"""The game appends to messages.dat while the editor purges it.

A 40 MB messages.dat; an appender process that, every 2 ms, opens the file
by name, appends one message line by line (one write a line, as the game
writes it) and closes it, most to Ann and every fifth to Bob. The real
velkedit deletes Bob and saves while the appender runs. Afterwards:

- the new messages.dat is a well-formed message file: every message whole;
- no message to Bob that was in the file before the save is left;
- every message appended to Ann is in the new messages.dat, except at most
  the few that landed in the old file after the editor's last look at it
  (it looks again after the rename, and adds what it finds), just before it
  ended; those are in the kept previous version in velkbak, so none is
  lost. Should the save say that it left some there, the report is
  dismissed.

usage: purge_appender.py <velkedit binary>
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import shutil

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtscreen  # noqa: E402

TARGET = 40 * 1024 * 1024
# At 2 ms a message, the last look and the rename take far less than this.
WINDOW = 3

APPENDER = r'''
import os, sys, time
path, stop, log = sys.argv[1:4]
n = 0
with open(log, "w") as done:
    while not os.path.exists(stop):
        n += 1
        to = b"Bob" if n % 5 == 0 else b"Ann"
        lines = [to, b"Cid", b" 2 ", b"late %d" % n, b"more of late %d" % n]
        fd = os.open(path, os.O_WRONLY | os.O_APPEND)
        for line in lines:
            os.write(fd, line + b"\r\n")
        os.close(fd)
        done.write("%s %d %.6f\n" % (to.decode(), n, time.monotonic()))
        done.flush()
        time.sleep(0.002)
'''


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def roster(*aliases):
    out = b" %d \r\n" % len(aliases)
    for alias in aliases:
        out += crlf(alias + b" Real", alias, b"Stick", b"Rags")
        out += b"".join(b" %d \r\n" % f for f in range(1, 18))
    return out


def messages(data):
    """The messages of a message file as (alias, text lines), or fails."""
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        fail("messages.dat does not end with a line end")
    lines.pop()
    out, i = [], 0
    while i < len(lines):
        if i + 2 >= len(lines):
            fail("a message is cut short at line %d" % i)
        count = int(lines[i + 2].strip())
        body = lines[i + 3:i + 3 + count]
        if len(body) != count:
            fail("a message is cut short at line %d" % i)
        out.append((lines[i], body))
        i += 3 + count
    return out


def main():
    binary = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="velk-appender-")
    appender = None
    try:
        game = os.path.join(work, "game")
        os.mkdir(game)
        with open(os.path.join(game, "player.dat"), "wb") as f:
            f.write(roster(b"Ann", b"Bob"))
        with open(os.path.join(game, "time.dat"), "wb") as f:
            f.write(crlf(time.strftime("%m-%d-%Y").encode()))
        path = os.path.join(game, "messages.dat")
        with open(path, "wb") as f:
            size, n = 0, 0
            while size < TARGET:
                n += 1
                block = crlf(b"Bob" if n % 3 == 0 else b"Ann", b"Cid", b" 2 ", b"seed %d, a line of text" % n,
                             b"and \"another\", with commas")
                f.write(block)
                size += len(block)
        seeds = n

        stop = os.path.join(work, "stop")
        log = os.path.join(work, "appended.txt")
        appender = subprocess.Popen([sys.executable, "-c", APPENDER, path, stop, log])
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
               "ASAN_OPTIONS": "detect_leaks=0"}
        prog = vtscreen.PtyProgram([binary], game, env)
        prog.wait_for_text("Velkmoor Editors and Configuration")
        prog.send(b"p")
        prog.wait_for_text("Velkmoor Player Editor")
        prog.send(b"\x1bOC")          # Right: Bob
        prog.wait_for_text("Bob Real")
        prog.send(b"!")
        prog.wait_for_text("Are you sure you want to delete")
        prog.send(b"y")
        prog.wait_for_text("Ann Real")
        prog.send(b"q")
        prog.wait_for_text("  Q) Quit")
        prog.send(b"q")
        prog.wait_for_text("Save changes?")
        started = time.monotonic()
        prog.send(b"y")
        deadline = time.monotonic() + 60
        while prog.pump(0.05) and time.monotonic() < deadline:
            if "Press any key to continue..." in prog.screen.text():
                prog.send(b"x")
                break
        status = prog.finish(timeout=60)
        ended = time.monotonic()
        time.sleep(0.05)
        open(stop, "w").close()
        appender.wait(timeout=10)
        if status != 0:
            fail("the editor ended with status %d" % status)

        with open(path, "rb") as f:
            now = messages(f.read())
        runs = os.listdir(os.path.join(game, "velkbak"))
        with open(os.path.join(game, "velkbak", runs[0], "messages.dat"), "rb") as f:
            kept = {body[0] for _, body in messages(f.read())}
        texts = {body[0] for _, body in now}
        if any(alias == b"Bob" and body[0].startswith(b"seed ") for alias, body in now):
            fail("a message to Bob from before the save is left")
        if sum(1 for alias, _ in now if alias == b"Ann") < seeds - seeds // 3:
            fail("messages to Ann from before the save are missing")
        with open(log) as f:
            appended = [line.split() for line in f]
        to_ann = [int(n) for alias, n, _ in appended if alias == "Ann"]
        during = sum(1 for _, _, t in appended if started <= float(t) <= ended)
        lost = [n for n in to_ann if b"late %d" % n not in texts]
        if len(lost) > WINDOW:
            fail("%d of %d messages appended to Ann are gone from messages.dat: %s" %
                 (len(lost), len(to_ann), lost[:10]))
        missing = [n for n in lost if b"late %d" % n not in kept]
        if missing:
            fail("messages appended to Ann are lost altogether: %s" % missing)
        print("purge with an appender ok: %d messages appended in all, %d during the save (%.2f s); of %d to "
              "Ann, %d only in the kept previous file" % (len(appended), during, ended - started, len(to_ann),
                                                         len(lost)))
    finally:
        if appender and appender.poll() is None:
            appender.send_signal(signal.SIGKILL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
