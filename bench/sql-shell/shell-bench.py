#!/usr/bin/env python3
"""quillrun-sql against the sqlite3 shell on the same catalogue and the same statements.

    bench/sql-shell/shell-bench.py [--bin DIR] [--scale small|full|x10] [--seed N]
                                   [--repeat N] [--runs N] [--keep FOLDER]

Builds the synthetic catalogue with quillrun-catalogue, copies every table through quillrun-sql
(".tables", ".schema", "select *") into an SQLite file: the same columns with memo and BLOB
columns last, the key as INTEGER PRIMARY KEY, the same indexes, 4 KiB pages; text stored as the
engine's bytes (Windows-1252), dates as the text the shell writes for them. Then each statement
runs REPEAT times in one quillrun-sql process and in one sqlite3 process (cache_size = -32768,
case-sensitive LIKE, as the engine's LIKE is), output to /dev/null; the start-up of each shell
(the same run without the statements) is subtracted. Figures are milliseconds per statement,
medians of RUNS runs, and the ratio engine / sqlite3.

The check runs every statement once more on each side with its output kept: both outputs are
read back into rows (quillrun-sql's tab-separated text, sqlite3's quote mode), values
normalised (numbers by value, columns by name) and compared as a multiset digest; titles are
ordered by a different collation on the two sides, so the order is not compared. A statement
whose rows differ, or a shell that fails, makes the exit code 1.
"""

import argparse
import hashlib
import os
import random
import secrets
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

TEXT, INTEGER, REAL, DATE, BLOB = "text", "integer", "real", "date", "blob"


def field_kind(type_name):
    t = type_name.lower()
    if t in ("smallint", "integer", "word", "autoinc", "largeint", "boolean"):
        return INTEGER
    if t in ("float", "currency", "bcd"):
        return REAL
    if t in ("date", "time", "datetime"):
        return DATE
    if t in ("blob", "graphic", "bytes", "varbytes"):
        return BLOB
    return TEXT


def unescape(cell):
    if cell == b"\\N":
        return None
    if b"\\" not in cell:
        return cell
    out = bytearray()
    i = 0
    while i < len(cell):
        c = cell[i]
        if c == 0x5C and i + 1 < len(cell):
            n = cell[i + 1]
            out += {0x74: b"\t", 0x6E: b"\n", 0x5C: b"\\"}.get(n, bytes([c, n]))
            i += 2
        else:
            out.append(c)
            i += 1
    return bytes(out)


def engine_rows(output):
    """quillrun-sql output of one query: (column names, rows of raw cells or None)."""
    lines = output.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if not lines:
        return [], []
    names = [unescape(c).decode("latin-1") for c in lines[0].split(b"\t")]
    return names, [[unescape(c) for c in line.split(b"\t")] for line in lines[1:]]


def sqlite_rows(output):
    """sqlite3 quote-mode output with a header row: (column names, rows)."""
    rows, row, i, n = [], [], 0, len(output)
    while i < n:
        c = output[i]
        if c == 0x27:  # 'text'
            j, buf = i + 1, bytearray()
            while True:
                k = output.index(b"'", j)
                buf += output[j:k]
                if k + 1 < n and output[k + 1] == 0x27:
                    buf += b"'"
                    j = k + 2
                else:
                    i = k + 1
                    break
            row.append(bytes(buf))
        elif c in (0x58, 0x78) and i + 1 < n and output[i + 1] == 0x27:  # X'hex'
            k = output.index(b"'", i + 2)
            row.append(output[i + 2:k].lower())
            i = k + 1
        else:
            k = i
            while k < n and output[k] not in (0x2C, 0x0A):
                k += 1
            token = output[i:k]
            row.append(None if token == b"NULL" else token)
            i = k
        if i < n and output[i] == 0x2C:
            i += 1
        elif i >= n or output[i] == 0x0A:
            rows.append(row)
            row = []
            i += 1
    if not rows:
        return [], []
    return [c.decode("latin-1") for c in rows[0]], rows[1:]


def normal(cell):
    """A value as both sides can agree on it: numbers by value, the rest as bytes."""
    if cell is None:
        return None
    try:
        v = float(cell)
        if v == v and abs(v) != float("inf"):
            return int(v) if v == int(v) else v
    except ValueError:
        pass
    return cell


def digest(names, rows):
    """Digest of the rows as a multiset, columns put in the order of their names."""
    order = sorted(range(len(names)), key=lambda i: names[i].lower())
    keys = sorted(repr(tuple(normal(r[i]) for i in order)) for r in rows)
    h = hashlib.sha256()
    for k in keys:
        h.update(k.encode("utf-8", "surrogateescape"))
        h.update(b"\0")
    return h.hexdigest()[:16], len(rows)


class Bench:
    def __init__(self, args):
        self.bin = args.bin
        self.args = args
        self.folder = args.keep or tempfile.mkdtemp(prefix="quillrun-shell-bench-")
        os.makedirs(self.folder, exist_ok=True)
        self.container = os.path.join(self.folder, "quillrun.edb")
        self.sqlite_file = os.path.join(self.folder, "catalogue.sqlite")
        self.env = dict(os.environ)
        self.env.setdefault("QUILLRUN_DB_PASSWORD", secrets.token_hex(16))

    def tool(self, name):
        return os.path.join(self.bin, name)

    def shell(self, script_text, capture=True):
        script = os.path.join(self.folder, "engine.sql")
        with open(script, "wb") as f:
            f.write(script_text)
        out = subprocess.run([self.tool("quillrun-sql"), "--raw", self.container, script], env=self.env,
                             stdout=subprocess.PIPE if capture else subprocess.DEVNULL, stderr=subprocess.PIPE)
        if out.returncode != 0:
            raise RuntimeError("quillrun-sql failed: " + out.stderr.decode("latin-1", "replace").strip())
        return out.stdout

    def lite(self, script_text, capture=True):
        out = subprocess.run(["sqlite3", "-batch", self.sqlite_file], input=script_text,
                             stdout=subprocess.PIPE if capture else subprocess.DEVNULL, stderr=subprocess.PIPE)
        if out.returncode != 0 or out.stderr:
            raise RuntimeError("sqlite3 failed: " + out.stderr.decode("latin-1", "replace").strip())
        return out.stdout

    # ---- the catalogue and its copy ----

    def build(self):
        if os.path.exists(self.container) and "QUILLRUN_DB_PASSWORD" not in os.environ:
            raise RuntimeError("%s exists: give its password in QUILLRUN_DB_PASSWORD to reuse it" % self.container)
        if not os.path.exists(self.container):
            t0 = time.perf_counter()
            subprocess.run([self.tool("quillrun-catalogue"), "--synthetic", self.args.scale, "--seed",
                            str(self.args.seed), "--out", self.container], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
            print("catalogue built in %.1f s (%.1f MB)" % (time.perf_counter() - t0,
                                                          os.path.getsize(self.container) / 1e6))
        if os.path.exists(self.sqlite_file):
            return
        t0 = time.perf_counter()
        tables = [t.decode("latin-1") for t in self.shell(b".tables\n").split(b"\n") if t]
        db = sqlite3.connect(self.sqlite_file)
        db.execute("PRAGMA page_size = 4096")
        db.execute("PRAGMA journal_mode = DELETE")
        for table in tables:
            kinds, indexes = {}, []
            for line in self.shell((".schema %s\n" % table).encode("latin-1")).split(b"\n"):
                cells = [unescape(c).decode("latin-1") for c in line.split(b"\t")]
                if cells[0] == "field":
                    kinds[cells[1].lower()] = (field_kind(cells[2]), cells[2].lower())
                elif cells[0] == "index":
                    indexes.append(cells[2])
            names, rows = engine_rows(self.shell(('select * from "%s";\n' % table).encode("latin-1")))
            kind = [kinds[n.lower()] for n in names]
            large = [k[0] == BLOB or k[1] == "memo" for k in kind]
            order = [i for i in range(len(names)) if not large[i]] + [i for i in range(len(names)) if large[i]]
            cols, values = [], []
            for i in order:
                k, t = kind[i]
                decl = {INTEGER: "INTEGER", REAL: "REAL", BLOB: "BLOB"}.get(k, "TEXT")
                if t == "autoinc":
                    decl += " PRIMARY KEY"
                cols.append('"%s" %s' % (names[i], decl))
                values.append("CAST(? AS TEXT)" if decl == "TEXT" else "?")
            db.execute('CREATE TABLE "%s" (%s)' % (table, ", ".join(cols)))
            insert = 'INSERT INTO "%s" (%s) VALUES (%s)' % (table, ", ".join('"%s"' % names[i] for i in order),
                                                          ", ".join(values))

            def value(cell, k):
                if cell is None:
                    return None
                if k == INTEGER:
                    return int(cell)
                if k == REAL:
                    return float(cell)
                if k == BLOB:
                    return bytes.fromhex(cell.decode("ascii"))
                return cell

            db.executemany(insert, ([value(r[i], kind[i][0]) for i in order] for r in rows))
            for n, fields in enumerate(indexes):
                cols = [f for f in fields.split(";") if f]
                if len(cols) == 1 and kinds.get(cols[0].lower(), (None, ""))[1] == "autoinc":
                    continue  # the INTEGER PRIMARY KEY is that index
                db.execute('CREATE INDEX "%s_%d" ON "%s" (%s)' % (table, n, table,
                                                                  ", ".join('"%s"' % c for c in cols)))
        db.commit()
        db.execute("ANALYZE")
        db.close()
        print("copied into SQLite in %.1f s (%.1f MB, %d tables)" % (time.perf_counter() - t0,
                                                                   os.path.getsize(self.sqlite_file) / 1e6,
                                                                   len(tables)))

    # ---- the statements ----

    def statements(self):
        db = sqlite3.connect(self.sqlite_file)
        latest = max(db.execute('SELECT max(AponDate) FROM "%s"' % t).fetchone()[0] or 0
                     for t in ("cheat", "walk", "konsole"))
        cheats = db.execute("SELECT count(*) FROM cheat").fetchone()[0]
        db.close()
        since = int(latest) - 89
        rnd = random.Random(self.args.seed)
        ids = [rnd.randint(1, max(cheats, 1)) for _ in range(200)]
        n = self.args.repeat
        return [
            ("select * from cheat order by titel", ["select * from cheat order by titel"] * n),
            ("the same on walk", ["select * from walk order by titel"] * n),
            ("title filter on cheat", ["select * from cheat where Upper(titel) like Upper('%age%') order by titel"] * n),
            ("title filter on walk", ["select * from walk where Upper(titel) like Upper('%age%') order by titel"] * n),
            ("console system filter", ["select * from konsole where system = 'Playstation 2' order by titel"] * n),
            ("what's new (AponDate >= %d)" % since, ["select * from cheat where AponDate >= %d" % since] * n),
            ("counts per system", ["select system, count(*) from konsole group by system"] * n),
            ("Text like '%Dragon%'", ["select * from walk where Text like '%Dragon%'"] * n),
            ("Upper(Text) like '%LOST KINGDOM%'", ["select * from walk where Upper(Text) like '%LOST KINGDOM%'"] * n),
            ("cheat where id = K, 200 ids", ["select * from cheat where id = %d" % k for k in ids]),
            ("lager where ID = K, 200 ids", ["select * from lager where ID = %d" % k for k in ids]),
        ]

    LITE_SETUP = b"PRAGMA cache_size = -32768;\nPRAGMA case_sensitive_like = ON;\n"

    def check(self, texts):
        """Every distinct statement once on each side; the rows of all of them, each side's
        repeated header lines left out."""
        body = "".join(t + ";\n" for t in dict.fromkeys(texts)).encode("latin-1")
        def rows(parsed):
            names, rows = parsed
            return names, [r for r in rows if [c.decode("latin-1") if c is not None else None for c in r] != names]
        e = rows(engine_rows(self.shell(body)))
        s = rows(sqlite_rows(self.lite(self.LITE_SETUP + b".headers on\n.mode quote\n" + body)))
        return digest(*e), digest(*s)

    def timed(self, run, text):
        t0 = time.perf_counter()
        run(text, capture=False)
        return time.perf_counter() - t0

    def measure(self, texts):
        body = "".join(t + ";\n" for t in texts).encode("latin-1")
        eng, lite, eng0, lite0 = [], [], [], []
        for _ in range(self.args.runs):
            eng0.append(self.timed(self.shell, b""))
            eng.append(self.timed(self.shell, body))
            lite0.append(self.timed(self.lite, self.LITE_SETUP))
            lite.append(self.timed(self.lite, self.LITE_SETUP + body))
        per = lambda runs, start: max(statistics.median(runs) - statistics.median(start), 0) * 1000 / len(texts)
        return per(eng, eng0), per(lite, lite0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "release", "bin"))
    p.add_argument("--scale", default="full", choices=["small", "full", "x10"])
    p.add_argument("--seed", type=int, default=2007)
    p.add_argument("--repeat", type=int, default=20)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--keep", help="folder to build in and keep (reused when it holds the files)")
    p.add_argument("--only", help="run only the statements whose caption contains this text")
    args = p.parse_args()
    if shutil.which("sqlite3") is None:
        print("shell-bench: the sqlite3 shell is not installed (Debian package sqlite3)", file=sys.stderr)
        return 2
    b = Bench(args)
    failed = False
    try:
        b.build()
        print("scale %s, seed %d; each statement %d times per process, medians of %d runs, start-up subtracted;"
              % (args.scale, args.seed, args.repeat, args.runs))
        print("sqlite3: 4 KiB pages, cache_size = -32768, case_sensitive_like = ON; output to /dev/null\n")
        print("%-40s %10s %10s %8s  %s" % ("statement (ms per statement)", "engine", "sqlite3", "ratio", "check"))
        for caption, texts in b.statements():
            if args.only and args.only not in caption:
                continue
            (ed, en), (sd, sn) = b.check(texts)
            same = (ed, en) == (sd, sn)
            failed |= not same
            e, s = b.measure(texts)
            ratio = "%.2fx" % (e / s) if s > 0 else "-"
            print("%-40s %10.2f %10.3f %8s  %s" % (caption, e, s, ratio,
                                                   "same rows (%d)" % en if same else
                                                   "ROWS DIFFER: engine %d %s, sqlite3 %d %s" % (en, ed, sn, sd)),
                  flush=True)
    except (RuntimeError, subprocess.CalledProcessError) as err:
        print("shell-bench: %s" % err, file=sys.stderr)
        failed = True
    finally:
        if not args.keep:
            shutil.rmtree(b.folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
