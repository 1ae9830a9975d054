"""A save already under way when SIGTERM, SIGHUP or SIGQUIT arrives is
finished (or, if the program stops at a question, the files not yet written
keep their old contents): never a half-written file, never a second save.

The real velkedit runs in a pseudo-terminal with a changed alias and locked
baud rate, so that Y at "Save changes?" writes locked.dat and then
player.dat. strace attaches just before the Y, so its counting starts
there. A first run only traces: its log gives every system call the save
makes. Then, for each of those calls, a run in which strace raises a stop
signal on entering that call (the signals rotate over the calls). After
each run: every file is byte for byte its old or its new contents (the new
ones taken from the traced run), no temporary file is left, each file was
renamed into place at most once, and the program ended either normally
after the complete save (status 0) or, stopped before the save began, with
128 + the signal and every file old.

Then three runs from outside, while the write of player.dat is held up for
0.3 s: a kill -TERM, a hang-up (the terminal is closed), and a stop signal
while a question of the save waits (another program changed the alias the
sysop changed too): that file keeps the other program's contents.

usage: save_under_signal.py <velkedit binary> <source dir>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtscreen  # noqa: E402

SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
SAVED = ["locked.dat", "player.dat"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Run:
    """One session up to the save question, with strace attached before Y."""

    def __init__(self, binary, game, log, strace_args):
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
               # A sanitizer build's leak check cannot run under a tracer.
               "ASAN_OPTIONS": "detect_leaks=0"}
        self.game = game
        self.log = log
        self.prog = vtscreen.PtyProgram([binary], game, env)
        prog = self.prog
        prog.wait_for_text("Velkmoor Editors and Configuration")
        prog.send(b"p")
        prog.wait_for_text("Player maintenance has not been run today")
        prog.send(b"x")
        prog.wait_for_text("Velkmoor Player Editor")
        prog.send(b"a")
        prog.send(b"Quillon\r")
        prog.wait_for_text("A) Player's alias:  Quillon")
        prog.send(b"q")
        prog.wait_for_text("  Q) Quit")
        prog.send(b"l2400\r")
        prog.wait_for_text("Locked Baud:  2400")
        prog.send(b"q")
        prog.wait_for_text("Save changes?")
        self.strace = subprocess.Popen(["strace", "-p", str(prog.pid), "-o", log] + strace_args,
                                       stderr=subprocess.PIPE, text=True)
        line = self.strace.stderr.readline()
        if "attached" not in line:
            self.prog.stop()
            fail("strace could not attach: %s%s" % (line, self.strace.stderr.read()))

    def save(self):
        """Y: save and end."""
        self.prog.send(b"y")
        return self.end()

    def end(self):
        status = self.prog.finish(timeout=10)
        self.strace.wait(timeout=10)
        self.strace.stderr.close()
        with open(self.log) as f:
            calls = [line for line in f if re.match(r"\w+\(", line)]
        return status, calls


def files_of(game):
    out = {}
    for name in SAVED:
        with open(os.path.join(game, name), "rb") as f:
            out[name] = f.read()
    return out


def save_window(calls):
    """(name, n) of each call after the read of the Y key up to the first
    write to the terminal after it (the terminal given back): n counts the
    calls of that name since strace attached. The wait for the key is left
    out: it may have begun before strace attached, and strace injects
    nothing into a call it did not see begin; the key may also have arrived
    before the wait."""
    counts, points, started = {}, [], False
    scan_fd, scan_kinds = None, set()
    for line in calls:
        name = line.split("(", 1)[0]
        counts[name] = counts.get(name, 0) + 1
        if not started:
            started = re.match(r'read\(0, "[yY]"', line) is not None
            continue
        if name in ("write", "writev") and re.match(r"\w+\(1,", line):
            break
        # The main menu's scan thread is woken and waited for at the end:
        # how many futex calls that takes differs from run to run. So does
        # when the heap grows or shrinks, as that thread allocates from it
        # too: a signal at the allocator's calls would land at another
        # point in each run, or at none.
        if name in ("futex", "brk", "mmap", "munmap", "madvise", "mprotect"):
            continue
        # The look for processes holding the files open, before the first
        # write, reads every process of /proc: a signal at its first call of
        # each kind stands for all of them.
        opened = re.match(r'openat\(AT_FDCWD, "/proc", .*\) = (\d+)', line)
        if opened:
            scan_fd, scan_kinds = opened.group(1), set()
        elif scan_fd is not None:
            if line.startswith("close(%s)" % scan_fd):
                scan_fd = None
            elif name in scan_kinds:
                continue
            scan_kinds.add(name)
        points.append((name, counts[name]))
    return points


def main():
    binary, source_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("strace") is None:
        fail("strace is needed")
    work = tempfile.mkdtemp(prefix="velk-signal-")
    try:
        template = os.path.join(work, "template")
        shutil.copytree(os.path.join(source_dir, "examples", "demo-game"), template)
        old = files_of(template)

        def fresh(name):
            game = os.path.join(work, name)
            shutil.copytree(template, game)
            return game

        # The traced run: no signal; its files are the new contents.
        game = fresh("traced")
        status, calls = Run(binary, game, os.path.join(work, "traced.log"), []).save()
        if status != 0:
            fail("the plain save ended with status %d" % status)
        new = files_of(game)
        for name in SAVED:
            if new[name] == old[name]:
                fail("%s was not changed by the save" % name)
        points = save_window(calls)
        kinds = sorted({n for n, _ in points})
        if not any(n.startswith("rename") for n in kinds) or "fsync" not in kinds:
            fail("the traced save shows no rename or fsync: %s" % kinds)

        def judge(game, status, calls, sig, what, expect_status=None, other=None):
            renames = [c for c in calls if re.match(r"rename\w*\(", c)]
            # The change log's own temporary file comes on top of the data files'.
            temps = [c for c in calls if re.match(r"openat\(", c) and ".velktmp" in c and ".velklog." not in c]
            left = [f for f in os.listdir(game) if ".velktmp" in f]
            if left:
                fail("%s: temporary files left: %s" % (what, left))
            now = files_of(game)
            for name in SAVED:
                if now[name] not in (old[name], new[name], other):
                    fail("%s: %s is neither its old nor its new contents (%d bytes)" % (what, name, len(now[name])))
                targets = [c for c in renames if re.search(r'"[^"]*/%s"' % re.escape(name), c.split(",", 1)[1])]
                if len(targets) > 1:
                    fail("%s: %s was saved %d times" % (what, name, len(targets)))
            if len(temps) > len(SAVED):
                fail("%s: %d temporary files were opened" % (what, len(temps)))
            if expect_status is not None and status != expect_status:
                fail("%s: status %d, expected %d" % (what, status, expect_status))
            if status == 0:
                if now != new:
                    fail("%s: ended normally but the save is not complete" % what)
            elif status == 128 + sig:
                if other is None and now != old:
                    fail("%s: stopped by the signal but a file was written" % what)
            else:
                fail("%s: unexpected status %d" % (what, status))
            return status

        outcomes = {}
        for k, (name, n) in enumerate(points):
            sig = SIGNALS[k % len(SIGNALS)]
            game = fresh("point%d" % k)
            what = "%s at %s #%d" % (sig.name, name, n)
            run = Run(binary, game, os.path.join(work, "point%d.log" % k),
                      ["-e", "inject=%s:signal=%s:when=%d" % (name, sig.name[3:], n)])
            status, calls = run.save()
            status = judge(game, status, calls, sig, what)
            if not any(line.startswith("--- " + sig.name) for line in open(run.log)):
                fail("%s: the signal was never delivered" % what)
            outcomes[status] = outcomes.get(status, 0) + 1
            shutil.rmtree(game)

        # From outside, while the write of player.dat (the second write since
        # the Y) is held up.
        hold = ["-e", "inject=write:delay_enter=300000:when=2"]
        game = fresh("kill")
        run = Run(binary, game, os.path.join(work, "kill.log"), hold)
        run.prog.send(b"y")
        time.sleep(0.1)
        os.kill(run.prog.pid, signal.SIGTERM)
        judge(game, *run.end(), signal.SIGTERM, "kill -TERM during the save", expect_status=0)

        game = fresh("hangup")
        run = Run(binary, game, os.path.join(work, "hangup.log"), hold)
        run.prog.send(b"y")
        time.sleep(0.1)
        os.close(run.prog.fd)       # the terminal goes away: SIGHUP
        run.prog.closed = True
        status = None
        for _ in range(200):
            pid, raw = os.waitpid(run.prog.pid, os.WNOHANG)
            if pid:
                status = os.WEXITSTATUS(raw) if os.WIFEXITED(raw) else 128 + os.WTERMSIG(raw)
                break
            time.sleep(0.05)
        if status is None:
            run.prog.stop()
            fail("the program did not end after the hang-up")
        run.strace.wait(timeout=10)
        run.strace.stderr.close()
        with open(run.log) as f:
            calls = [line for line in f if re.match(r"\w+\(", line)]
        judge(game, status, calls, signal.SIGHUP, "hang-up during the save", expect_status=0)

        # Another program gave the first player an alias of its own, so the
        # save asks which alias to keep before it writes player.dat; a stop
        # signal that came during the save of locked.dat ends the program at
        # that question.
        game = fresh("question")
        run = Run(binary, game, os.path.join(work, "question.log"),
                  ["-e", "inject=write:signal=TERM:when=1"])
        changed = old["player.dat"].replace(b"\r\nThornwick\r\n", b"\r\nBramble\r\n", 1)
        if changed == old["player.dat"]:
            fail("the demo roster no longer holds the alias Thornwick")
        with open(os.path.join(game, "player.dat"), "wb") as f:
            f.write(changed)
        status, calls = run.save()
        judge(game, status, calls, signal.SIGTERM, "signal before a question of the save",
              expect_status=128 + signal.SIGTERM, other=changed)
        now = files_of(game)
        if now["locked.dat"] != new["locked.dat"] or now["player.dat"] != changed:
            fail("stopped at the question: locked.dat must be new and player.dat the other program's")

        # Playing as a player: a stop signal during the save that comes first
        # ends the program there; the game is not started on a terminal that
        # has gone.
        game = fresh("play")
        marker = os.path.join(game, "game-started")
        with open(os.path.join(game, "velk.exe"), "w") as f:
            f.write("#!/bin/sh\ntouch game-started\n")
        prog = vtscreen.PtyProgram([binary], game, {"TERM": "xterm-256color", "LANG": "C.UTF-8",
                                                    "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
                                                    "ASAN_OPTIONS": "detect_leaks=0"})
        prog.wait_for_text("Velkmoor Editors and Configuration")
        prog.send(b"p")
        prog.wait_for_text("Player maintenance has not been run today")
        prog.send(b"x")
        prog.wait_for_text("Velkmoor Player Editor")
        prog.send(b"p")
        prog.wait_for_text("Are you sure you want to play as")
        log = os.path.join(work, "play.log")
        tracer = subprocess.Popen(["strace", "-f", "-p", str(prog.pid), "-o", log,
                                   "-e", "inject=write:signal=TERM:when=1"], stderr=subprocess.PIPE, text=True)
        if "attached" not in tracer.stderr.readline():
            prog.stop()
            fail("strace could not attach for the play-as run")
        prog.send(b"y")
        status = prog.finish(timeout=10)
        tracer.wait(timeout=10)
        tracer.stderr.close()
        if status != 128 + signal.SIGTERM:
            fail("play-as with a signal during its save: status %d, expected %d" % (status, 128 + signal.SIGTERM))
        if os.path.exists(marker):
            fail("play-as with a signal during its save started the game")
        if [f for f in os.listdir(game) if ".velktmp" in f]:
            fail("play-as with a signal during its save left a temporary file")

        print("save under signal ok: %d system calls of the save, each with a stop signal raised on entry "
              "(%s): %s; kill -TERM and a hang-up during a held-up write: save completed; "
              "a signal before a question of the save: the later file untouched; "
              "a signal during the save before play-as: the game not started" %
              (len(points), ", ".join(kinds),
               ", ".join("%d ended with status %d" % (c, s) for s, c in sorted(outcomes.items()))))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
