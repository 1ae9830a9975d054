"""velkedit started the way a BBS starts a native door: a pseudo-terminal
from forkpty sized 80x24 and left cooked, standard error to a log file of
its own (the BBS's log), the output read as code page 437.

Terminal types: pc3 and cons25 with no database entry, pc3 with a PC-console
entry of our own (ESC c to clear, SCO font switches), ansi, in the C and a
UTF-8 locale: the main menu comes up, the alias shows its CP437 bytes (no
UTF-8), no sequence outside ANSI.SYS's is sent, and a typed 0x89 is saved
as that byte. dumb: refused with the reason on the caller's screen as well
as in the log.

Hang-ups with an edit pending (an alias changed, not saved): Synchronet's
sequence (SIGHUP, SIGTERM 5 s later, SIGKILL 5 s after that), SIGHUP alone,
SIGTERM alone, and the master side closed: the game's files untouched, the recovery file
(0600) there within 1 s, and the next start offers it; Y brings the alias
back and the save writes it (after the closed master: velkedit recover
list, show and apply instead).

Door mode (--door FILE): a caller who is not the sysop, by each drop file,
gets one plain line and exit status 1 with nothing in the game directory
read into or written; DOOR32.SYS without --door-level says how to let the
sysop in. The sysop's session from DORINFO1.DEF under TERM=xterm-256color
in a UTF-8 locale draws CP437 with ANSI.SYS sequences, and the change log
names the caller and node. The idle limit and the caller's time left warn,
then end the session as a hang-up does (its edits kept).

usage: bbs_door.py <velkedit binary> <source dir>
"""
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

# ANSI.SYS's sequences: cursor position and moves, colours, erase line and
# erase display, and the cursor position request that frames are paced by.
ANSI_SYS = re.compile(rb"\x1b\[(?:[0-9]+(?:;[0-9]+)?H|H|[0-9]*[ABCD]|[0-9;]*m|K|2J|6n)")
ANY_SEQUENCE = re.compile(rb"\x1b(?:\[[0-9;?]*[ -/]*[@-~]|[^\[])")

PC_CONSOLE = ("pc3|a PC console of our own,\n\tam, bce, cols#80, lines#25, colors#8,\n"
              "\tclear=\\Ec, cup=\\E[%i%p1%d;%p2%dH, smacs=\\E[11m, rmacs=\\E[10m,\n"
              "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, kf1=\\E[M,\n")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Door:
    """One launch: the program on a fresh pty, as the BBS runs it."""

    def __init__(self, binary, game, env, log, args=(), uid=None):
        self.output = bytearray()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                err = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                if uid is not None:  # the BBS's door account
                    os.setgroups([])
                    os.setgid(uid)
                    os.setuid(uid)
                os.chdir(game)
                os.dup2(err, 2)
                os.execve(binary, [binary] + list(args), env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.closed = False

    def pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
        self.output.extend(data)

    def wait_for(self, data, timeout=5.0, start=0):
        end = time.monotonic() + timeout
        while data not in self.output[start:]:
            if self.closed or time.monotonic() > end:
                raise AssertionError("never sent: %r\nlast output: %r" % (data, bytes(self.output[-300:])))
            self.pump(0.05)

    def send(self, data):
        os.write(self.fd, data)

    def type_alias(self):
        """Player 1's alias (its CP437 bytes on the screen) typed over with
        Zo and a typed 0x89; returns where the output stood before."""
        self.send(b"p")
        self.wait_for(b"Player maintenance has not been run today")
        self.send(b"x")
        self.wait_for(b"Th\x82rn\xabwick\xc4")
        mark = len(self.output)
        self.send(b"a")
        self.wait_for(b"\x1b[K", start=mark)  # the alias cleared for typing
        self.send(b"Zo\x89\r")
        self.wait_for(b"Zo\x89", start=mark)
        return mark

    def recover_and_save(self):
        """The start's offer of unsaved changes taken, then quit and save;
        returns the exit status."""
        self.wait_for(b"Recover them? (y/N)")
        self.send(b"y")
        self.wait_for(b"Use Batch File Wizard")
        self.send(b"q")
        self.wait_for(b"Save changes?")
        self.send(b"y")
        return self.finish()

    def finish(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.closed:
                self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                return 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
            time.sleep(0.01)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the program did not end within %.0f s" % timeout)


def new_game(source, work):
    game = os.path.join(work, "game")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(os.path.join(source, "examples", "demo-game"), game)
    path = os.path.join(game, "player.dat")
    with open(path, "rb") as f:
        data = f.read()
    # Player 1's alias: e acute, one half, a line (CP437).
    with open(path, "wb") as f:
        f.write(data.replace(b"\r\nThornwick\r\n", b"\r\nTh\x82rn\xabwick\xc4\r\n", 1))
    return game


def terminal_types(binary, source, work):
    own = os.path.join(work, "terminfo")
    os.mkdir(own)
    with open(os.path.join(work, "pc3.src"), "w") as f:
        f.write(PC_CONSOLE)
    if subprocess.run(["tic", "-x", "-o", own, os.path.join(work, "pc3.src")]).returncode != 0:
        fail("tic cannot compile the PC-console entry")
    log = os.path.join(work, "log")
    runs = [(term, locale, terminfo) for term, terminfo in
            [("pc3", None), ("pc3", own), ("cons25", None), ("ansi", None)]
            for locale in ("C", "C.UTF-8")]
    for term, locale, terminfo in runs:
        what = "TERM=%s LC_ALL=%s%s" % (term, locale, " (entry of our own)" if terminfo else "")
        env = {"TERM": term, "LC_ALL": locale, "PATH": "/usr/bin:/bin"}
        if terminfo:
            env["TERMINFO"] = terminfo
        elif term != "ansi" and subprocess.run(["infocmp", term], capture_output=True).returncode == 0:
            print("note: %s is in this system's terminal database" % term)
        game = new_game(source, work)
        door = Door(binary, game, env, log)
        door.wait_for(b"Velkmoor Editors and Configuration")
        mark = door.type_alias()
        door.send(b"q")
        door.wait_for(b"Use Batch File Wizard", start=mark)
        door.send(b"q")
        door.wait_for(b"Save changes?", start=mark)
        door.send(b"y")
        status = door.finish()
        if status != 0:
            fail("%s: exit status %d" % (what, status))
        with open(os.path.join(game, "player.dat"), "rb") as f:
            if b"\r\nZo\x89\r\n" not in f.read():
                fail("%s: the typed 0x89 was not saved as that byte" % what)
        out = bytes(door.output)
        if re.search(rb"[\xc2-\xf4][\x80-\xbf]", out):
            fail("%s: UTF-8 sent to a CP437 caller" % what)
        others = {m.group(0) for m in ANY_SEQUENCE.finditer(out) if not ANSI_SYS.fullmatch(m.group(0))}
        if others:
            fail("%s: sequences ANSI.SYS lacks: %r" % (what, sorted(others)))
        if re.search(rb"[\x0e\x0f]", out):
            fail("%s: a character-set switch sent" % what)
        print("ok: %s" % what)

    for locale in ("C", "C.UTF-8"):
        door = Door(binary, new_game(source, work), {"TERM": "dumb", "LC_ALL": locale, "PATH": "/usr/bin:/bin"}, log)
        status = door.finish()
        shown = bytes(door.output)
        with open(log, "rb") as f:
            logged = f.read()
        reason = b"velkedit: TERM=dumb cannot place the cursor"
        if status != 1 or reason not in shown or reason not in logged:
            fail("TERM=dumb: status %d, on the screen %r, in the log %r" % (status, shown, logged))
        if b"\x1b" in shown or shown.count(b"\n") != 1:
            fail("TERM=dumb: not one plain line: %r" % shown)
        print("ok: TERM=dumb LC_ALL=%s refused on the caller's screen" % locale)


def recovery_file(game, uid=None):
    uid = os.getuid() if uid is None else uid
    for path in (os.path.join(game, "velkbak", "unsaved-%d" % uid),
                 os.path.join(game, ".velkedit-unsaved-%d" % uid)):
        if os.path.exists(path):
            return path
    return None


def hang_ups(binary, source, work):
    log = os.path.join(work, "log")
    env = {"TERM": "pc3", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    for how in ("synchronet", "sighup", "sigterm", "closed master"):
        game = new_game(source, work)
        with open(os.path.join(game, "player.dat"), "rb") as f:
            before = f.read()
        door = Door(binary, game, env, log)
        door.wait_for(b"Velkmoor Editors and Configuration")
        door.type_alias()
        start = time.monotonic()
        if how == "closed master":
            os.close(door.fd)
            door.closed = True
        else:
            os.kill(door.pid, signal.SIGTERM if how == "sigterm" else signal.SIGHUP)
        kept = None
        while kept is None and time.monotonic() - start < 1.0:
            kept = recovery_file(game)
            time.sleep(0.01)
        if kept is None:
            fail("%s: no recovery file within 1 s" % how)
        kept_ms = 1000 * (time.monotonic() - start)
        if how == "synchronet":
            # The rest of the sequence, sent at once instead of 5 s apart:
            # it finds the editor gone, or ends it.
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.kill(door.pid, sig)
                except ProcessLookupError:
                    break
        end = time.monotonic() + 10
        while os.waitpid(door.pid, os.WNOHANG)[0] == 0:
            if time.monotonic() > end:
                fail("%s: the editor did not end" % how)
            time.sleep(0.01)
        if how != "closed master":
            os.close(door.fd)
        mode = os.stat(kept).st_mode & 0o777
        if mode != 0o600 or os.stat(kept).st_uid != os.getuid():
            fail("%s: the recovery file is %o, owner %d" % (how, mode, os.stat(kept).st_uid))
        with open(os.path.join(game, "player.dat"), "rb") as f:
            if f.read() != before:
                fail("%s: player.dat changed by the hang-up" % how)

        if how == "closed master":
            # The command instead of the question: listed, shown, applied.
            def recover(action):
                return subprocess.run([binary, "-C", game, "recover", action], capture_output=True, env=env)
            listed, shown, status = recover("list"), recover("show"), recover("apply").returncode
            if b"1 values in player.dat" not in listed.stdout or b"Player's alias: Th\\x82" not in shown.stdout:
                fail("recover list/show: %r %r" % (listed.stdout, shown.stdout))
        else:
            status = Door(binary, game, env, log).recover_and_save()
        with open(os.path.join(game, "player.dat"), "rb") as f:
            if status != 0 or b"\r\nZo\x89\r\n" not in f.read():
                fail("%s: the recovered alias was not saved (status %d)" % (how, status))
        if recovery_file(game):
            fail("%s: the recovery file outlived its apply" % how)
        print("ok: %s: kept in %s within %.0f ms, recovered" % (how, os.path.relpath(kept, game), kept_ms))


def door_account(binary, source, work):
    """The door run by the BBS's account in its own game directory: its
    hang-up leaves a recovery file that is its own, root's run there is not
    offered it and leaves it as it is, and the account's next start gets it
    back and saves a player.dat that is still the account's."""
    if os.geteuid() != 0:
        print("SKIPPED (part): the door account's run needs root to become a second user")
        return
    nobody = 65534
    os.chmod(work, 0o755)
    game = new_game(source, work)
    for root, dirs, files in os.walk(game):
        for name in [root] + [os.path.join(root, f) for f in files]:
            os.chown(name, nobody, nobody)
    log = os.path.join(work, "log")
    env = {"TERM": "pc3", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    door = Door(binary, game, env, log, uid=nobody)
    door.wait_for(b"Velkmoor Editors and Configuration")
    door.type_alias()
    os.kill(door.pid, signal.SIGHUP)
    door.finish()
    kept = recovery_file(game, nobody)
    if kept is None:
        fail("door account: no recovery file")
    st = os.stat(kept)
    if (st.st_uid, st.st_mode & 0o777) != (nobody, 0o600):
        fail("door account: the recovery file is %o, owner %d" % (st.st_mode & 0o777, st.st_uid))

    door = Door(binary, game, env, log)  # root, in the same directory
    door.wait_for(b"Use Batch File Wizard")
    if b"Recover them?" in door.output:
        fail("root was offered the door account's unsaved changes")
    door.send(b"q")
    if door.finish() != 0 or recovery_file(game, nobody) != kept or os.stat(kept).st_uid != nobody:
        fail("root's run changed the door account's recovery file")

    status = Door(binary, game, env, log, uid=nobody).recover_and_save()
    player = os.path.join(game, "player.dat")
    with open(player, "rb") as f:
        if status != 0 or b"\r\nZo\x89\r\n" not in f.read():
            fail("door account: the recovered alias was not saved (status %d)" % status)
    if os.stat(player).st_uid != nobody or recovery_file(game, nobody):
        fail("door account: player.dat is not the account's, or the recovery file outlived its apply")
    print("ok: the door account's hang-up kept its own recovery file, root passed it by, the account got it back")


def lines(*values, end="\r\n"):
    return "".join(v + end for v in values).encode()


def door_sys(user, seconds="2700"):
    values = ["0"] * 52
    values[0], values[3], values[9], values[14], values[17], values[18], values[19] = (
        "COM0:", "2", user, "255", seconds, "45", "GR")
    values[34] = "Sysop Person"
    return lines(*values)


def dorinfo(first, last):
    return lines("Our BBS", "SYSOP", "PERSON", "COM0", "0 BAUD,N,8,1", "0", first, last, "Town", "1", "100", "30",
                 "-1")


def chain(flag):
    return lines("1", "Alias", "Real", "", "30", "M", "0", "01/01/27", "80", "25", "255", "0", flag, "1", "1",
                 "1800.0", "gfiles", "data", "log", "38400", "1", "Our BBS", "Sysop", end="\n")


def door32(level):
    return lines("2", "-1", "38400", "Our BBS", "7", "Real", "Alias", level, "45", "1", "3") + b"\r\n"


def tree(game):
    out = {}
    for root, dirs, files in os.walk(game):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            with open(path, "rb") if os.path.isfile(path) else open(os.devnull, "rb") as f:
                out[os.path.relpath(path, game)] = (st.st_mode, st.st_mtime_ns, f.read())
    return out


def door_mode(binary, source, work):
    log = os.path.join(work, "log")
    env = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    refused = [("DOOR.SYS", door_sys("A Caller"), []), ("DORINFO1.DEF", dorinfo("A", "CALLER"), []),
               ("CHAIN.TXT", chain("0"), []), ("door32.sys", door32("254"), ["--door-level", "255"]),
               ("door32.sys", door32("255"), [])]
    for name, text, args in refused:
        game = new_game(source, work)
        drop = os.path.join(work, name)
        with open(drop, "wb") as f:
            f.write(text)
        before = tree(game)
        door = Door(binary, game, env, log, ["--door", drop] + args)
        status = door.finish()
        with open(log, "rb") as f:
            logged = f.read()
        what = "%s %s" % (name, " ".join(args))
        if status != 1 or bytes(door.output) != b"This door is for the sysop.\r\n":
            fail("%s: status %d, the caller saw %r" % (what, status, bytes(door.output)))
        if tree(game) != before:
            fail("%s: the game directory changed" % what)
        if (b"--door-level" in logged) != (not args and name == "door32.sys"):
            fail("%s: the log says %r" % (what, logged))
        print("ok: a caller refused by %s" % what)

    game = new_game(source, work)
    drop = os.path.join(work, "DORINFO1.DEF")
    with open(drop, "wb") as f:
        f.write(dorinfo("Sysop", "Person"))
    door = Door(binary, game, env, log, ["--door", drop])
    door.wait_for(b"Velkmoor Editors and Configuration")
    mark = door.type_alias()
    door.send(b"q")
    door.wait_for(b"Use Batch File Wizard", start=mark)
    door.send(b"qy")
    if door.finish() != 0:
        fail("the sysop's door session did not end well")
    out = bytes(door.output)
    others = {m.group(0) for m in ANY_SEQUENCE.finditer(out) if not ANSI_SYS.fullmatch(m.group(0))}
    if others or re.search(rb"[\xc2-\xf4][\x80-\xbf]", out):
        fail("door session under xterm-256color: not ANSI.SYS and CP437: %r" % sorted(others))
    with open(os.path.join(game, "velklog"), "rb") as f:
        record = f.read()
    if b'"bbsCaller":"Sysop Person","node":1' not in record:
        fail("the change log does not name the caller and node: %r" % record)
    print("ok: the sysop's door session from DORINFO1.DEF")

    # The limits: idle (0.02 minutes) and the caller's time (DOOR.SYS, 3 s).
    for reason, warning, text, args in (
            ("idle limit", b"No key for a while: ending in ", door_sys("Sysop Person"), ["--idle", "0.02"]),
            ("time limit", b"Your time is almost up: ending in ", door_sys("Sysop Person", "3"), [])):
        game = new_game(source, work)
        drop = os.path.join(work, "DOOR.SYS")
        with open(drop, "wb") as f:
            f.write(text)
        door = Door(binary, game, env, log, ["--door", drop] + args)
        door.wait_for(b"Velkmoor Editors and Configuration")
        door.send(b"l2400\r")
        door.wait_for(b"2400")
        door.wait_for(warning, timeout=10)
        door.finish(timeout=10)
        kept = recovery_file(game)
        with open(kept, "rb") if kept else open(os.devnull, "rb") as f:
            if ("reason %s" % reason).encode() not in f.read():
                fail("%s: no recovery file saying so" % reason)
        print("ok: the %s warned, ended the session and kept its edits" % reason)


def main():
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="velk-bbs-door-")
    try:
        terminal_types(binary, source, work)
        hang_ups(binary, source, work)
        door_account(binary, source, work)
        door_mode(binary, source, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("bbs door ok")


if __name__ == "__main__":
    main()
