"""A restore that puts back a messages.dat of some megabytes, with each read
of the kept copy held up by strace, takes well over half a second. With
standard error a pseudo-terminal, the line "Restoring <full path> N%" shows
there and is blanked before the command ends; with standard error a file,
the file holds only what the restore says, as without the line. Standard
output and the files put back are the same both ways.

usage: progress.py <velkedit binary> <source dir>
"""
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

ENV = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin", "ASAN_OPTIONS": "detect_leaks=0"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def make_game(binary, source, scratch, name):
    """A game whose messages.dat (about 5 MB) the reset has kept in a run."""
    game = os.path.join(scratch, name)
    shutil.copytree(os.path.join(source, "examples", "demo-game"), game)
    with open(os.path.join(game, "messages.dat"), "wb") as out:
        for n in range(120000):
            out.write(b"Thornwick\r\nSender\r\n 1 \r\nmessage number %d\r\n" % n)
    subprocess.run([binary, "-C", game, "reset", "--yes"], capture_output=True, env=ENV, check=True)
    runs = os.listdir(os.path.join(game, "velkbak"))
    if len(runs) != 1:
        fail("the reset kept %r" % runs)
    return game, runs[0]


def restore_command(binary, game, run, stderr):
    # Each read of the kept messages.dat waits 20 ms: about 80 reads.
    kept = os.path.realpath(os.path.join(game, "velkbak", run, "messages.dat"))
    argv = ["strace", "-f", "-o", "/dev/null", "-P", kept, "-e", "inject=read:delay_exit=20000",
            binary, "-C", game, "restore", run, "--yes"]
    return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr, env=ENV)


def main():
    binary, source = sys.argv[1], sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="velk-progress-")
    try:
        on_tty, tty_run = make_game(binary, source, scratch, "tty")
        to_file, file_run = make_game(binary, source, scratch, "file")

        master, slave = pty.openpty()
        proc = restore_command(binary, on_tty, tty_run, slave)
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:   # the other end closed
                break
            if not chunk:
                break
            seen += chunk
        tty_out = proc.communicate()[0]
        os.close(master)
        if proc.returncode != 0:
            fail("restore with a terminal: status %d: %r" % (proc.returncode, seen))

        with open(os.path.join(scratch, "err.txt"), "wb") as err:
            proc = restore_command(binary, to_file, file_run, err)
            file_out = proc.communicate()[0]
        with open(os.path.join(scratch, "err.txt"), "rb") as f:
            file_err = f.read()
        if proc.returncode != 0:
            fail("restore with a file: status %d: %r" % (proc.returncode, file_err))

        purging = b"Restoring " + os.path.realpath(os.path.join(on_tty, "messages.dat")).encode()
        if purging not in seen:
            fail("no progress line on the terminal: %r" % seen[:300])
        text = seen.replace(b"\r\n", b"\n")
        last = text.rsplit(b"\r", 1)
        if len(last) != 2 or last[1].strip(b" ") != b"" or b"%" in last[1]:
            fail("the line was not blanked at the end: %r" % text[-200:])
        if b"Restoring" in file_err or b"\r" in file_err:
            fail("progress went to a file: %r" % file_err)
        # The runs that keep the files replaced are named by the clock.
        if re.sub(rb"velkbak/\S+", b"", tty_out) != re.sub(rb"velkbak/\S+", b"", file_out):
            fail("standard output differs: %r / %r" % (tty_out, file_out))
        for name in ("player.dat", "messages.dat", "time.dat", "fights.dat"):
            with open(os.path.join(on_tty, name), "rb") as a, open(os.path.join(to_file, name), "rb") as b:
                if a.read() != b.read():
                    fail(name + " differs between the two runs")
        print("progress ok")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


main()
