"""The real velkedit in a pseudo-terminal, seen as a terminal sees it.

Everything the program writes is split into the units a terminal acts on
(printable characters, C0 controls, escape and control sequences) and fed to
a small VT emulator, so a test can both inspect every unit and look at the
screen the terminal would show. Only the sequences that ncurses may emit for
drawing on this terminal type are allowed; that set is derived from the
terminal description itself (terminfo), not written down by hand.
"""
import curses
import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time

# Stretches every limit below on a busy machine (scripts/test.sh sets it).
try:
    TimeFactor = max(1, int(os.environ.get("VELK_TIME_FACTOR", "1")))
except ValueError:
    TimeFactor = 1

ESC = 0x1B
ROWS, COLS = 25, 80

# The terminfo capabilities ncurses draws a screen with, enters and leaves
# the program's modes with. Deliberately absent: bel and flash, tabs (ht,
# cbt), the status line and window title (tsl, fsl, dsl), printer control
# (mc*), the user strings u6-u9 (cursor position and device queries) and
# every key string: none of them belongs in the output of this program.
DRAWING_CAPS = """
    smcup rmcup smkx rmkx smm rmm cnorm civis cvvis smam rmam smir rmir
    csr clear ed el el1 ech cup home hpa vpa cuu cuu1 cud cud1 cuf cuf1
    cub cub1 cr ind indn ri rin nel il il1 dl dl1 ich ich1 dch dch1 rep
    sc rc sgr sgr0 setaf setab op bold dim blink rev smso rmso smul rmul
    sitm ritm invis smacs rmacs enacs smpch rmpch
""".split()

# Allowed without a sequence around them: the cursor motions ncurses uses.
ALLOWED_C0 = {0x08: "BS", 0x0A: "LF", 0x0D: "CR"}


class Unit:
    """One thing a terminal acts on."""

    __slots__ = ("kind", "raw", "char", "params", "final", "offset")

    def __init__(self, kind, raw, offset, char=None, params="", final=""):
        self.kind = kind      # text, c0, csi, esc, bad
        self.raw = raw        # the bytes of the unit
        self.offset = offset  # where it starts in the output
        self.char = char      # text: the character; bad: why
        self.params = params  # csi: parameter and intermediate bytes
        self.final = final    # csi / esc: the final byte


def _utf8_length(lead):
    if lead < 0x80:
        return 1
    if 0xC2 <= lead <= 0xDF:
        return 2
    if 0xE0 <= lead <= 0xEF:
        return 3
    if 0xF0 <= lead <= 0xF4:
        return 4
    return 0


def next_unit(buf, i, final_chunk):
    """The unit that starts at buf[i], or None when it is not complete yet
    (more output may follow). With `final_chunk` nothing more follows, so a
    cut-off unit is reported as bad."""
    b = buf[i]
    n = len(buf)
    if b == ESC:
        if i + 1 >= n:
            return None if not final_chunk else Unit("bad", bytes(buf[i:]), i, "a bare ESC at the end")
        c = buf[i + 1]
        if c == ord("["):
            j = i + 2
            while j < n and 0x30 <= buf[j] <= 0x3F:
                j += 1
            while j < n and 0x20 <= buf[j] <= 0x2F:
                j += 1
            if j >= n:
                return None if not final_chunk else Unit("bad", bytes(buf[i:]), i, "a cut-off CSI")
            if not 0x40 <= buf[j] <= 0x7E:
                return Unit("bad", bytes(buf[i:j + 1]), i, "a CSI broken by byte 0x%02X" % buf[j])
            return Unit("csi", bytes(buf[i:j + 1]), i, params=bytes(buf[i + 2:j]).decode("ascii"),
                        final=chr(buf[j]))
        strings = {ord("]"): "OSC", ord("P"): "DCS", ord("X"): "SOS", ord("^"): "PM", ord("_"): "APC"}
        if c in strings:
            return Unit("bad", bytes(buf[i:i + 2]), i, "%s (ESC %s)" % (strings[c], chr(c)))
        j = i + 1
        while j < n and 0x20 <= buf[j] <= 0x2F:
            j += 1
        if j >= n:
            return None if not final_chunk else Unit("bad", bytes(buf[i:]), i, "a cut-off escape sequence")
        if not 0x30 <= buf[j] <= 0x7E:
            return Unit("bad", bytes(buf[i:j + 1]), i, "a bare ESC (then byte 0x%02X)" % buf[j])
        return Unit("esc", bytes(buf[i:j + 1]), i, params=bytes(buf[i + 1:j]).decode("ascii"),
                    final=chr(buf[j]))
    if b < 0x20:
        return Unit("c0", bytes([b]), i, char=chr(b))
    if b == 0x7F:
        return Unit("bad", bytes([b]), i, "DEL")
    length = _utf8_length(b)
    if length == 0:
        kind = "a raw C1 byte" if 0x80 <= b <= 0x9F else "a stray byte"
        return Unit("bad", bytes([b]), i, "%s 0x%02X (not UTF-8)" % (kind, b))
    if i + length > n:
        if not final_chunk:
            return None
        return Unit("bad", bytes(buf[i:]), i, "cut-off UTF-8")
    raw = bytes(buf[i:i + length])
    try:
        ch = raw.decode("utf-8")
    except UnicodeDecodeError:
        return Unit("bad", bytes([b]), i, "invalid UTF-8 from byte 0x%02X" % b)
    if 0x80 <= ord(ch) <= 0x9F:
        return Unit("bad", raw, i, "C1 control U+%04X in UTF-8" % ord(ch))
    return Unit("text", raw, i, char=ch)


def split_units(data):
    units, i = [], 0
    while i < len(data):
        u = next_unit(data, i, True)
        units.append(u)
        i += len(u.raw)
    return units


def allowed_sequences(term):
    """Every escape or control sequence that the drawing capabilities of
    `term` produce for the parameters an 80x25 screen needs."""
    fd = os.open(os.devnull, os.O_WRONLY)
    try:
        curses.setupterm(term, fd)
    finally:
        os.close(fd)
    allowed = set()
    for name in DRAWING_CAPS:
        cap = curses.tigetstr(name)
        if not cap:
            continue
        cap = re.sub(rb"\$<[0-9.*/]+>", b"", cap)   # padding is for tputs, never sent
        count = max([int(p) for p in re.findall(rb"%p([1-9])", cap)] or [0])
        if count == 0:
            outputs = [cap]
        elif count == 1:
            outputs = [curses.tparm(cap, a) for a in range(257)]
        elif count == 2:
            outputs = [curses.tparm(cap, a, b) for a in range(257) for b in range(ROWS + COLS + 1)]
        else:   # sgr: each of its nine parameters is on or off
            outputs = [curses.tparm(cap, *[(bits >> k) & 1 for k in range(9)]) for bits in range(512)]
        for out in outputs:
            for u in split_units(out):
                if u.kind in ("csi", "esc"):
                    allowed.add(u.raw)
    return allowed


DEC_GRAPHICS = dict(zip("_`abcdefghijklmnopqrstuvwxyz{|}~",
                        "\u00a0◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·"))


class Screen:
    """A VT100/xterm-style screen: enough of one to follow what ncurses
    sends, with the alternate screen, scroll region, insert mode, autowrap
    with the deferred wrap of the last column, and the line-drawing set."""

    def __init__(self):
        self.main = self._blank()
        self.alt = self._blank()
        self.cells = self.main
        self.row = self.col = 0
        self.wrap_pending = False
        self.top, self.bottom = 0, ROWS - 1
        self.autowrap = True
        self.insert = False
        self.g0_graphics = False
        self.saved = (0, 0)
        self.last_char = " "

    @staticmethod
    def _blank():
        return [[" "] * COLS for _ in range(ROWS)]

    def text(self):
        """The whole screen as one string, row after row, no separators: a
        text printed across a wrap stays contiguous."""
        return "".join("".join(r) for r in self.cells)

    def row_text(self, r):
        return "".join(self.cells[r - 1])

    def dump(self):
        return "\n".join("%2d|%s|" % (r + 1, "".join(self.cells[r])) for r in range(ROWS))

    def _scroll_up(self):
        del self.cells[self.top]
        self.cells.insert(self.bottom, [" "] * COLS)

    def _scroll_down(self):
        del self.cells[self.bottom]
        self.cells.insert(self.top, [" "] * COLS)

    def _linefeed(self):
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < ROWS - 1:
            self.row += 1

    def put(self, ch):
        if self.g0_graphics and ch in DEC_GRAPHICS:
            ch = DEC_GRAPHICS[ch]
        if self.wrap_pending and self.autowrap:
            self.col = 0
            self._linefeed()
        self.wrap_pending = False
        line = self.cells[self.row]
        if self.insert:
            line.insert(self.col, ch)
            line.pop()
        else:
            line[self.col] = ch
        self.last_char = ch
        if self.col == COLS - 1:
            self.wrap_pending = True
        else:
            self.col += 1

    def _move(self, row, col):
        self.row = min(max(row, 0), ROWS - 1)
        self.col = min(max(col, 0), COLS - 1)
        self.wrap_pending = False

    def feed(self, u):
        if u.kind == "text":
            self.put(u.char)
        elif u.kind == "c0":
            code = ord(u.char)
            if code == 0x0D:
                self._move(self.row, 0)
            elif code == 0x0A:
                self.wrap_pending = False
                self._linefeed()
            elif code == 0x08:
                self._move(self.row, self.col - 1)
        elif u.kind == "esc":
            self._esc(u.params, u.final)
        elif u.kind == "csi":
            self._csi(u.params, u.final)

    def _esc(self, inter, final):
        if inter == "(":
            self.g0_graphics = final == "0"
        elif inter == "":
            if final == "7":
                self.saved = (self.row, self.col)
            elif final == "8":
                self._move(*self.saved)
            elif final == "M":
                if self.row == self.top:
                    self._scroll_down()
                else:
                    self._move(self.row - 1, self.col)
            elif final == "D":
                self._linefeed()
            elif final == "E":
                self._move(self.row, 0)
                self._linefeed()

    def _csi(self, params, final):
        private = params.startswith("?")
        fields = [int(p) if p.isdigit() else 0 for p in params.lstrip("?").split(";")] if params else []

        def arg(k, default):
            return fields[k] if len(fields) > k and fields[k] > 0 else default

        r, c = self.row, self.col
        line = self.cells[self.row]
        if private:
            for mode in fields:
                on = final == "h"
                if mode == 1049:
                    if on:
                        self.saved = (self.row, self.col)
                        self.alt = self._blank()
                        self.cells = self.alt
                    else:
                        self.cells = self.main
                        self._move(*self.saved)
                elif mode == 7:
                    self.autowrap = on
            return
        if final in "Hf":
            self._move(arg(0, 1) - 1, arg(1, 1) - 1)
        elif final == "d":
            self._move(arg(0, 1) - 1, c)
        elif final in "G`":
            self._move(r, arg(0, 1) - 1)
        elif final == "A":
            self._move(max(r - arg(0, 1), self.top if r >= self.top else 0), c)
        elif final == "B":
            self._move(min(r + arg(0, 1), self.bottom if r <= self.bottom else ROWS - 1), c)
        elif final == "C":
            self._move(r, c + arg(0, 1))
        elif final == "D":
            self._move(r, c - arg(0, 1))
        elif final == "K":
            mode = fields[0] if fields else 0
            span = range(c, COLS) if mode == 0 else range(0, c + 1) if mode == 1 else range(COLS)
            for k in span:
                line[k] = " "
        elif final == "J":
            mode = fields[0] if fields else 0
            if mode == 0:
                rows = range(r + 1, ROWS)
                for k in range(c, COLS):
                    line[k] = " "
            elif mode == 1:
                rows = range(0, r)
                for k in range(0, c + 1):
                    line[k] = " "
            else:
                rows = range(ROWS)
            for rr in rows:
                self.cells[rr] = [" "] * COLS
        elif final == "X":
            for k in range(c, min(COLS, c + arg(0, 1))):
                line[k] = " "
        elif final == "@":
            for _ in range(arg(0, 1)):
                line.insert(c, " ")
                line.pop()
        elif final == "P":
            for _ in range(arg(0, 1)):
                del line[c]
                line.append(" ")
        elif final in "LM" and self.top <= r <= self.bottom:
            for _ in range(arg(0, 1)):
                if final == "L":
                    del self.cells[self.bottom]
                    self.cells.insert(r, [" "] * COLS)
                else:
                    del self.cells[r]
                    self.cells.insert(self.bottom, [" "] * COLS)
            self._move(r, 0)
        elif final == "S":
            for _ in range(arg(0, 1)):
                self._scroll_up()
        elif final == "T":
            for _ in range(arg(0, 1)):
                self._scroll_down()
        elif final == "r":
            self.top, self.bottom = arg(0, 1) - 1, arg(1, ROWS) - 1
            self._move(0, 0)
        elif final == "b":
            for _ in range(arg(0, 1)):
                self.put(self.last_char)
        elif final in "hl" and 4 in fields:
            self.insert = final == "h"
        # m (colours), t (title stack) and the like change no character.


class PtyProgram:
    """velkedit started in a pseudo-terminal of 80x25. Every byte it writes
    is kept, split into units as it arrives and fed to the screen; its
    status and cursor position requests are answered, as terminals do."""

    def __init__(self, argv, cwd, env, on_unit=None):
        self.output = bytearray()
        self.parsed = 0
        self.units = []
        self.screen = Screen()
        self.on_unit = on_unit
        self.status = None
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.closed = False

    def _take(self, final_chunk=False):
        while self.parsed < len(self.output):
            u = next_unit(self.output, self.parsed, final_chunk)
            if u is None:
                break
            self.parsed += len(u.raw)
            self.units.append(u)
            if self.on_unit:
                self.on_unit(u)
            self.screen.feed(u)
            self._answer(u.raw)

    def _answer(self, raw):
        if raw == b"\x1b[5n":
            answer = b"\x1b[0n"
        elif raw == b"\x1b[6n":
            answer = b"\x1b[%d;%dR" % (self.screen.row + 1, self.screen.col + 1)
        else:
            return
        try:
            os.write(self.fd, answer)
        except OSError:
            pass  # the program has gone

    def pump(self, seconds, first_only=False):
        """Reads output for up to `seconds` (with `first_only`, only until
        something arrived); returns False once the program has closed the
        terminal."""
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.05))
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                self.closed = True
                self._take(final_chunk=True)
                return False
            self.output.extend(data)
            self._take()
            if first_only:
                return True
        return False

    def wait_until(self, predicate, what, timeout=5.0):
        end = time.monotonic() + timeout * TimeFactor
        while True:
            if predicate(self.screen):
                return
            if time.monotonic() > end or not self.pump(0.05, first_only=True) and not predicate(self.screen):
                raise AssertionError("never shown: %s\n%s" % (what, self.screen.dump()))

    def wait_for_text(self, text, timeout=5.0):
        self.wait_until(lambda s: text in s.text(), repr(text), timeout)

    def send(self, data):
        os.write(self.fd, data)

    def send_keys(self, keys, pause=0.0):
        """Sends each key as a write of its own, as a typist would."""
        for k in keys:
            self.send(k)
            if pause:
                time.sleep(pause)

    def finish(self, timeout=5.0):
        """Waits for the program to end; returns its exit status (128+n for
        a signal n)."""
        timeout *= TimeFactor
        end = time.monotonic() + timeout
        while not self.closed and time.monotonic() < end:
            self.pump(end - time.monotonic())
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                if os.WIFSIGNALED(status):
                    return 128 + os.WTERMSIG(status)
                return os.WEXITSTATUS(status)
            time.sleep(0.02)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the program did not end within %.0f s" % timeout)

    def stop(self):
        """Ends the program if it still runs (after a failed check)."""
        if self.status is None and not self.closed:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            self.pump(0.2)
