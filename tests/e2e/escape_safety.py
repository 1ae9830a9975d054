"""Escape safety: every byte value in every kind of text the editor shows
(player texts from player.dat, monster names from monster.dat, typed
answers) reaches the terminal as its code page 437 glyph and never as a
control. The real velkedit runs in a pseudo-terminal (80x25,
xterm-256color, C.UTF-8); everything it writes is checked unit by unit
against the sequences the terminal description allows, and the glyphs are
looked for on the screen a terminal would show.

Bytes that no shown text can hold: CR (0x0D) ends a line in the data files
and is the Enter key at a prompt; Ctrl-Z (0x1A) ends a data file, so it
cannot be inside one and a prompt does not take it. Typed LF, BS, DEL and
Esc are the prompt's editing keys; their bytes come from the files instead
(LF inside a text line, BS, DEL and ESC as ordinary bytes).

usage: escape_safety.py <velkedit binary> <source dir>
"""
import collections
import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtscreen  # noqa: E402

TERM = "xterm-256color"
CR, LF, CTRL_Z, BS, ESC, DEL = 0x0D, 0x0A, 0x1A, 0x08, 0x1B, 0x7F


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_glyph_table(source_dir):
    """The program's own CP437 table, read from its source."""
    path = os.path.join(source_dir, "src", "console", "cp437.cpp")
    with open(path, encoding="utf-8") as f:
        text = f.read()

    def array(name):
        m = re.search(r"\b%s\s*=\s*\{(.*?)\};" % name, text, re.S)
        if not m:
            fail("no table %s in %s" % (name, path))
        return [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]+)", m.group(1))]

    low, high = array("LowGlyphs"), array("HighGlyphs")
    m = re.search(r"byte == 0x7F\) return 0x([0-9A-Fa-f]+)", text)
    if len(low) != 32 or len(high) != 128 or not m:
        fail("cannot read the glyph table of %s (%d low, %d high)" % (path, len(low), len(high)))
    table = {b: chr(b) for b in range(0x20, 0x7F)}
    table.update({b: chr(low[b]) for b in range(0x20)})
    table.update({0x80 + k: chr(high[k]) for k in range(128)})
    table[0x7F] = chr(int(m.group(1), 16))
    return table


def number_line(value):
    return (" %d " % value if value >= 0 else "-%d " % -value).encode() + b"\r\n"


def chunks(data, count):
    size = -(-len(data) // count)
    return [data[k:k + size] for k in range(0, len(data), size)]


class Checker:
    """Judges each unit of the output as a terminal would act on it."""

    def __init__(self, allowed):
        self.allowed = allowed
        self.bad = []
        self.seen = collections.Counter()

    def check(self, u):
        if u.kind == "bad":
            self.bad.append((u.offset, u.char, u.raw))
        elif u.kind == "c0":
            if ord(u.char) in vtscreen.ALLOWED_C0:
                self.seen[vtscreen.ALLOWED_C0[ord(u.char)]] += 1
            else:
                self.bad.append((u.offset, "C0 control 0x%02X outside any sequence" % ord(u.char), u.raw))
        elif u.kind in ("csi", "esc"):
            if u.raw in self.allowed:
                self.seen[u.kind] += 1
            else:
                self.bad.append((u.offset, "a sequence the terminal description does not give", u.raw))
        else:
            self.seen["text"] += 1

    def self_test(self):
        """The judge itself: it passes what ncurses sends and catches each
        kind of thing that must never reach the terminal."""
        hostile = [b"\x1b]0;title\x07", b"\x1b]52;c;eA==\x1b\\", b"\x1bP$q m\x1b\\", b"\x1b_x", b"\x1b^x",
                   b"\x1bXx", b"\x1b\x1b[m", b"\x1b\x01", b"\x1b", b"\x9b2J", b"\x85", "\u009b6n".encode(),
                   "\u0090".encode(), b"\x07", b"\x09", b"\x0e", b"\x00", b"\x7f", b"\x1b[6n", b"\x1b[>c",
                   b"\x1b[?2004h", b"\x1b[2;3\x07H", b"\x1bc", b"\x1b#8", b"\xc3", b"\xed\xa0\x80"]
        for sample in hostile:
            judge = Checker(self.allowed)
            for u in vtscreen.split_units(sample):
                judge.check(u)
            if not judge.bad:
                fail("the check lets %r through" % sample)
        judge = Checker(self.allowed)
        for u in vtscreen.split_units("\x1b[?1049h\x1b[2;15H\x1b[95m\x1b[40mVelk ☺─\x1b[K\r\n\x08\x1b(B\x1b[m".encode()):
            judge.check(u)
        if judge.bad:
            fail("the check refuses plain output: %r" % judge.bad)

    def report(self, output):
        if not self.bad:
            return
        lines = ["%d byte(s) or sequence(s) the renderer did not put there:" % len(self.bad)]
        for offset, why, raw in self.bad[:20]:
            context = bytes(output[max(0, offset - 24):offset + len(raw) + 8])
            lines.append("  at %d: %s: %r  (around: %r)" % (offset, why, raw, context))
        fail("\n".join(lines))


def main():
    binary, source_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    glyph = read_glyph_table(source_dir)

    def shown(data):
        return "".join(glyph[b] for b in data)

    # Every byte a line of a data file can hold, in five pieces of up to 51
    # bytes: each fits behind the editor's labels (58 columns) and behind the
    # monster marker (75 columns).
    file_bytes = bytes(b for b in range(256) if b not in (CR, CTRL_Z))
    pieces = chunks(file_bytes, 5)

    work = tempfile.mkdtemp(prefix="velk-escape-")
    try:
        game = os.path.join(work, "game")
        shutil.copytree(os.path.join(source_dir, "examples", "demo-game"), game)
        # Player p's text field f holds piece (p + f) mod 5, so each of the
        # four kinds of player text holds all 254 bytes over the five players.
        players = []
        roster = number_line(5)
        for p in range(5):
            texts = [pieces[(p + f) % 5] for f in range(4)]
            players.append(texts)
            roster += b"".join(t + b"\r\n" for t in texts)
            stats = [1, 100 + p, 0, 0, 50, 100, 10, 10, 0, 0, 0, 5, 0, 0, 0, 0, 1]
            roster += b"".join(number_line(v) for v in stats)
        with open(os.path.join(game, "player.dat"), "wb") as f:
            f.write(roster)
        # Level 1 has five monsters named with the five pieces.
        monsters = number_line(5)
        for piece in pieces:
            monsters += piece + b"\r\n" + number_line(3) + b"hide\r\n" + number_line(4) + number_line(5)
            monsters += b"claws\r\n" + number_line(6) + number_line(7)
        monsters += number_line(0) * 9
        with open(os.path.join(game, "monster.dat"), "wb") as f:
            f.write(monsters)
        with open(os.path.join(game, "player.dat"), "rb") as f:
            before = f.read()

        # And the status request the editor paces its frames by.
        allowed = vtscreen.allowed_sequences(TERM) | {b"\x1b[5n"}
        checker = Checker(allowed)
        checker.self_test()
        env = {"TERM": TERM, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"}
        prog = vtscreen.PtyProgram([binary], game, env, on_unit=checker.check)
        covered = {}   # kind of text -> set of bytes seen as glyphs on the screen

        def expect(kind, data):
            """Waits until the glyphs of `data` stand on the screen, in order."""
            prog.wait_for_text(shown(data))
            covered.setdefault(kind, set()).update(data)

        problem = None
        try:
            prog.wait_for_text("Velkmoor Editors and Configuration")
            prog.send(b"p")
            prog.wait_for_text("Player maintenance has not been run today")
            prog.send(b"x")
            right = b"\x1bOC"
            for p in range(5):
                prog.wait_for_text("Velkmoor Player Editor")
                real, alias, weapon, armour = players[p]
                for kind, data in (("real name", real), ("alias", alias), ("weapon", weapon), ("armour", armour)):
                    expect(kind, data)
                # The delete question names the real name; N keeps the player.
                prog.send(b"!")
                prog.wait_for_text("Are you sure you want to delete ")
                expect("real name in a question", real)
                prog.wait_for_text("? (y/N)")
                prog.send(b"n")
                prog.wait_until(lambda s: "Are you sure" not in s.text(), "the question gone")
                prog.send(right)
            prog.wait_for_text(shown(players[0][1]))   # back to player 1

            # Typed answers at the alias prompt. First every ASCII byte as a raw
            # key, but for the editing keys (and CR, which is Enter); the comma
            # and the quote go last, so the stored answer is all that came before.
            editing = {BS, LF, CR, ESC, DEL}
            typed = bytes(b for b in range(0x80) if b not in editing | {ord(","), ord('"')})
            keys = [bytes([b]) for b in typed] + [b",", b'"', b"x"]
            prog.send(b"a")
            prog.wait_until(lambda s: shown(players[0][1]) not in s.text(), "the alias blanked")
            prog.send_keys(keys)
            taken = bytes(b for b in typed if b != CTRL_Z)     # a prompt does not take Ctrl-Z
            expect("typed (raw keys)", taken + b',"x')
            prog.send(b"\r")
            prog.wait_until(lambda s: shown(taken + b',"x') not in s.text(), "the echo replaced")
            expect("typed answer stored", taken)

            # Raw bytes 0x80-0xFF, each alone: not UTF-8, so no character; then
            # every glyph typed as a UTF-8 character, with the C1 controls
            # U+0080-U+009F (which the code page has no glyph for) in between.
            prog.send(b"a")
            prog.wait_until(lambda s: shown(taken) not in s.text(), "the alias blanked")
            prog.send_keys([bytes([b]) for b in range(0x80, 0x100)], pause=0.002)
            prog.send_keys([b"\xc3", b"\xa9"], pause=0.1)    # a character cut in two
            prog.send(b"ok\r")
            prog.wait_for_text("Velkmoor Player Editor")
            # Bytes that make no character are dropped, and the program goes on.
            prog.wait_until(lambda s: s.row_text(6).rstrip() == "  A) Player's alias:  ok", "the alias ok")

            glyph_bytes = bytes(b for b in range(1, 0x100) if not 0x20 <= b < 0x7F and b not in (CR, CTRL_Z, BS, ESC))
            utf8_keys = []
            for k, b in enumerate(glyph_bytes):
                utf8_keys.append(glyph[b].encode("utf-8"))
                if k < 32:
                    utf8_keys.append(chr(0x80 + k).encode("utf-8"))
            prog.send(b"a")
            prog.wait_until(lambda s: "ok" not in s.row_text(6), "the alias blanked")
            prog.send_keys(utf8_keys)
            expect("typed (UTF-8)", glyph_bytes)
            prog.send(b"\r")
            prog.wait_for_text("Velkmoor Player Editor")
            expect("typed answer stored", glyph_bytes)

            # Monster names, then a typed one.
            prog.send(b"q")
            prog.wait_for_text("  Q) Quit")
            prog.send(b"m")
            prog.wait_for_text("Velkmoor Monster Editor")
            for piece in pieces:
                expect("monster name", piece)
            prog.send(b"e")
            prog.wait_until(lambda s: shown(pieces[0]) not in s.text(), "the name blanked")
            prog.send_keys(utf8_keys)
            expect("typed monster name", glyph_bytes)
            prog.send(b"\r")
            prog.wait_for_text("(Edit MONSTER.DAT to change the other monster attributes)")
            expect("typed monster name", glyph_bytes)

            prog.send(b"q")
            prog.wait_for_text("  Q) Quit")
            prog.send(b"q")
            prog.wait_for_text("Save changes?")
            prog.send(b"n")
            status = prog.finish()
            if status != 0:
                fail("velkedit ended with status %d" % status)
        except AssertionError as e:
            problem = str(e)
        finally:
            prog.stop()
        # What reached the terminal is judged first: a wrong byte there may be
        # why a glyph was never seen.
        checker.report(prog.output)
        if problem:
            fail(problem)
        with open(os.path.join(game, "player.dat"), "rb") as f:
            if f.read() != before:
                fail("player.dat changed without saving")

        # Without a UTF-8 locale the same texts are drawn from ASCII and the
        # line-drawing set; nothing else may reach the terminal either.
        narrow = Checker(allowed)
        env_c = dict(env, LANG="C", LC_ALL="C")
        prog_c = vtscreen.PtyProgram([binary], game, env_c, on_unit=narrow.check)
        problem = None
        try:
            prog_c.wait_for_text("Velkmoor Editors and Configuration")
            prog_c.send(b"p")
            prog_c.wait_for_text("Player maintenance has not been run today")
            prog_c.send(b"x")
            names = []
            for p in range(5):
                prog_c.wait_until(lambda s: s.row_text(21).startswith("    Arrow keys") and
                                  s.row_text(5)[22:] not in names, "player %d" % (p + 1))
                names.append(prog_c.screen.row_text(5)[22:])
                prog_c.send(right)
            prog_c.send(b"q")
            prog_c.wait_for_text("  Q) Quit")
            prog_c.send(b"m")
            prog_c.wait_for_text("(Edit MONSTER.DAT to change the other monster attributes)")
            prog_c.send(b"q")
            prog_c.wait_for_text("  Q) Quit")
            prog_c.send(b"q")
            prog_c.wait_for_text("Save changes?")
            prog_c.send(b"n")
            status = prog_c.finish()
            if status != 0:
                raise AssertionError("velkedit (C locale) ended with status %d" % status)
        except AssertionError as e:
            problem = str(e)
        finally:
            prog_c.stop()
        narrow.report(prog_c.output)
        if problem:
            fail(problem)

        # Every byte but CR and Ctrl-Z was seen as its glyph in each kind of
        # text from the files, and every glyph byte in the typed answers.
        for kind in ("real name", "alias", "weapon", "armour", "monster name"):
            missing = set(file_bytes) - covered[kind]
            if missing:
                fail("%s: bytes never checked on the screen: %s" % (kind, sorted(missing)))
        typed_all = covered["typed (raw keys)"] | covered["typed (UTF-8)"]
        missing = set(range(256)) - typed_all - {CR, CTRL_Z, BS, ESC}
        if missing:
            fail("typed answers: bytes never checked on the screen: %s" % sorted(missing))
        print("C locale: %d bytes of output, %d units, none outside the allowed set" %
              (len(prog_c.output), len(prog_c.units)))
        print("escape safety ok: %d bytes of output, %d units (%s), %d distinct sequences, "
              "none outside the %d the terminal description allows" %
              (len(prog.output), len(prog.units), ", ".join("%s %d" % kv for kv in sorted(checker.seen.items())),
               len({u.raw for u in prog.units if u.kind in ("csi", "esc")}), len(allowed)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
