#!/usr/bin/env python3
"""Seeded mutation campaign over the inputs of Velmo and master.

From the sample projects in examples/ it makes broken copies (numbers pushed
to extremes or turned into text, nan, inf, huge, negative or zero values;
fields and lines deleted, repeated, swapped or cut short; bits flipped;
control bytes and NULs inserted; CRLF and bare CR line ends; a byte-order
mark; files emptied or removed; lines past the 1023-character limit; files
cut short; decimal commas), runs each copy under a timeout and sorts the
outcome into one class:

  good: complete      exit 0, every result present and free of nan, inf and
                      negative damage or cracking
  good: refused       exit 2 with an error line that names a file, nothing
                      written (Velmo) / no result left (master)
  good: model check   master exit 1 (its log says why)
  good: out of memory exit 5 (Velmo) or master's out-of-memory line
  good: other         exit 4 or 7 (Velmo), with a line naming a file
  sanitizer report    AddressSanitizer, LeakSanitizer or UBSan output
  crash               a signal or an exit code the program does not define
  hang                no end within the timeout
  bad results         exit 0 with nan, inf, asterisks or negative damage
  solver stop         Velmo exit 3: a stop whose reason lies in the input,
                      so a physical range is missing
  no file named       an error line that names no file
  stray file          a temporary (*.partial-*) or a result left by a run
                      that failed, or a result missing after exit 0

Every case is reproducible on its own: its mutations follow from the seed,
the program and the case number (--case velmo:17 reruns one, keeping its
folder). Cases that are not good keep their folder, the mutations and
stderr under <work>/keep/. A long sweep, not part of ctest; build with
sanitizers first (README, "Build and run all tests"):

  cmake -S . -B build-asan -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF -DVELMO_REQUIRE_TESTS=ON
  cmake --build build-asan -j3 --target Velmo master
  tools/mutate_inputs.py --build build-asan --velmo-cases 3000 --master-cases 1000 --seed 1 --jobs 3

Runs use VELMO_THREADS=1; --jobs sets how many run at once.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

VELMO_SAMPLES = ["flexible", "flexible_mode1", "ctb_base", "rehab_overlay", "ac_over_pcc"]
MASTER_SAMPLES = ["master", "master_level2"]

VELMO_GOOD_EXITS = {0, 2, 3, 4, 5, 7}
MASTER_GOOD_EXITS = {0, 1, 2}

SANITIZER_MARKS = [b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"UndefinedBehaviorSanitizer", b"SUMMARY: AddressSanitizer"]

# Results of Velmo by the suffix after the base name.
VELMO_RESULTS = [".fat", ".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out",
                 "_AC_Refl_Crack_Crack.out", "_CTB_Refl_Crack_Crack.out",
                 "_PCC_Refl_Crack_Crack.out", "_IRI_Fat_Info.txt"]
VELMO_REQUIRED = [".fat", ".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out"]
MASTER_RESULTS = ["COMPLY.IN", "MODULUS.OUT"]

NUMBER = re.compile(rb"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?")

# Replacements of a number: extremes, text and the values a range must catch.
EXTREMES = [b"0", b"-0", b"0.0", b"-1", b"1", b"-999999", b"1e300", b"-1e300", b"1e-300",
            b"1e12", b"1.0000001e12", b"1e13", b"99999999999999999999", b"2147483647",
            b"2147483648", b"-2147483649", b"nan", b"NaN", b"inf", b"-inf", b"Infinity",
            b"abc", b"", b" ", b"-", b".", b"+", b"1e", b"0x1A", b"1.5.2", b"1e-7", b"1e-30",
            b"65536", b"1000000", b"-0.5", b"0.5", b"12.75", b"3.8O", b"1d5", b"1,5", b"'x'",
            b"1/2", b"*", b"2*3"]

CONTROL_BYTES = [b"\x00", b"\x01", b"\x1b[2J", b"\r", b"\t", b"\x7f", b"\x0b", b"\x0c",
                 b"\x08", b"\xff", b"\xc3", b"\xef\xbb\xbf", b"\x1a"]


def sample_files(folder):
    return sorted(f for f in os.listdir(folder) if f != "README.md")


def file_weight(program, name):
    if program == "velmo":
        if name.endswith(".qrn"):
            return 6
        if name.endswith("_traffic.txt"):
            return 4
        return 1
    return {"INPUTMC.PRM": 3, "DATA.IN": 3, "CREEP.DAT": 3, "HOURTEMP.DAT": 2}.get(name, 1)


def split_lines(data):
    """Lines with their ends kept, so that CRLF mixes survive a round trip."""
    return data.splitlines(keepends=True)


def line_body(line):
    return line.rstrip(b"\r\n")


def line_end(line):
    return line[len(line_body(line)):]


# ---- mutations: each takes (rng, bytes) and returns (bytes, description) ----

def pick_number(rng, data):
    spans = [m.span() for m in NUMBER.finditer(data)]
    if not spans:
        return None
    return rng.choice(spans)


def mut_number_extreme(rng, data):
    span = pick_number(rng, data)
    if span is None:
        return data, "no number"
    old = data[span[0]:span[1]]
    if rng.random() < 0.3:
        try:
            value = float(old.replace(b"d", b"e").replace(b"D", b"e"))
        except ValueError:
            value = 1.0
        factor = rng.choice([-1.0, 10.0, 0.1, 1000.0, 0.001, 1e6, 1e-6, 1.01, 0.99, 2.0, 0.5])
        new = repr(value * factor).encode()
    else:
        new = rng.choice(EXTREMES)
    return data[:span[0]] + new + data[span[1]:], "number at byte %d %r -> %r" % (span[0], old, new)


def mut_number_from_elsewhere(rng, data):
    spans = [m.span() for m in NUMBER.finditer(data)]
    if len(spans) < 2:
        return data, "no numbers"
    a, b = rng.sample(spans, 2)
    new = data[b[0]:b[1]]
    return data[:a[0]] + new + data[a[1]:], "number at byte %d %r -> %r" % (a[0], data[a[0]:a[1]], new)


def mut_decimal_comma(rng, data):
    points = [m.start() for m in re.finditer(rb"\d\.\d", data)]
    if not points:
        return data, "no decimal point"
    at = rng.choice(points) + 1
    return data[:at] + b"," + data[at + 1:], "decimal comma at byte %d" % at


def fields_of(body):
    sep = b"," if b"," in body else None
    return (body.split(b",") if sep else body.split()), sep


def mut_field(rng, data, kind):
    lines = split_lines(data)
    candidates = [i for i, l in enumerate(lines) if len(fields_of(line_body(l))[0]) >= 1]
    if not candidates:
        return data, "no fields"
    i = rng.choice(candidates)
    body, end = line_body(lines[i]), line_end(lines[i])
    fields, sep = fields_of(body)
    k = rng.randrange(len(fields))
    if kind == "delete":
        del fields[k]
    else:
        fields.insert(k, fields[k])
    lines[i] = (sep or b" ").join(fields) + end
    return b"".join(lines), "field %d of line %d %s" % (k + 1, i + 1, kind + "d")


def mut_field_delete(rng, data):
    return mut_field(rng, data, "delete")


def mut_field_duplicate(rng, data):
    return mut_field(rng, data, "duplicate")


def mut_line(rng, data):
    lines = split_lines(data)
    if not lines:
        return data, "no lines"
    i = rng.randrange(len(lines))
    kind = rng.choice(["delete", "duplicate", "swap", "swap-next", "truncate", "blank"])
    if kind == "delete":
        del lines[i]
    elif kind == "duplicate":
        lines.insert(i, lines[i])
    elif kind == "swap":
        j = rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
        kind = "swap with line %d" % (j + 1)
    elif kind == "swap-next" and i + 1 < len(lines):
        lines[i], lines[i + 1] = lines[i + 1], lines[i]
    elif kind == "truncate":
        body = line_body(lines[i])
        lines[i] = body[:rng.randrange(len(body) + 1)] + line_end(lines[i])
    else:
        lines[i] = line_end(lines[i]) or b"\n"
    return b"".join(lines), "line %d %s" % (i + 1, kind)


def mut_bit_flip(rng, data):
    if not data:
        return data, "empty"
    out = bytearray(data)
    where = []
    for _ in range(rng.randint(1, 3)):
        at = rng.randrange(len(out))
        out[at] ^= 1 << rng.randrange(8)
        where.append(at)
    return bytes(out), "bits flipped at bytes %s" % where


def mut_control(rng, data):
    at = rng.randrange(len(data) + 1)
    byte = rng.choice(CONTROL_BYTES)
    return data[:at] + byte + data[at:], "%r inserted at byte %d" % (byte, at)


def mut_line_ends(rng, data):
    lines = split_lines(data)
    kind = rng.choice(["all CRLF", "some CRLF", "one bare CR", "no final end"])
    out = []
    for i, l in enumerate(lines):
        body, end = line_body(l), line_end(l)
        if kind == "all CRLF" and end:
            end = b"\r\n"
        elif kind == "some CRLF" and end and rng.random() < 0.5:
            end = b"\r\n"
        out.append(body + end)
    if kind == "one bare CR" and out:
        i = rng.randrange(len(out))
        out[i] = line_body(out[i]) + b"\r"
    if kind == "no final end" and out:
        out[-1] = line_body(out[-1])
    return b"".join(out), kind


def mut_bom(rng, data):
    return b"\xef\xbb\xbf" + data, "byte-order mark"


def mut_long_line(rng, data):
    lines = split_lines(data)
    if not lines:
        return b"x" * 1100 + b"\n", "one long line"
    i = rng.randrange(len(lines))
    body, end = line_body(lines[i]), line_end(lines[i])
    n = rng.choice([1020, 1023, 1024, 1030, 5000, 70000])
    kind = rng.choice(["blanks", "zeros after a number", "text"])
    if kind == "zeros after a number" and NUMBER.search(body):
        m = NUMBER.search(body)
        number = m.group(0)
        if b"." not in number and b"e" not in number.lower():
            number += b"."
        body = body[:m.start()] + number + b"0" * n + body[m.end():]
    elif kind == "text":
        body = body + b" " + b"x" * n
    else:
        body = body + b" " * n
    lines[i] = body + end
    return b"".join(lines), "line %d longer by %d (%s)" % (i + 1, n, kind)


def mut_truncate_file(rng, data):
    at = rng.randrange(len(data) + 1)
    return data[:at], "file cut at byte %d of %d" % (at, len(data))


def mut_blanks(rng, data):
    gaps = [m.span() for m in re.finditer(rb"(?<=\d)[ \t]+(?=[-+\d.])", data)]
    if not gaps:
        return data, "no gaps"
    a, b = rng.choice(gaps)
    new = rng.choice([b"", b"\t", b"  \t  ", b"\x00"])
    return data[:a] + new + data[b:], "blanks at byte %d -> %r" % (a, new)


def mut_append(rng, data):
    extra = rng.choice([b"1 2 3\n", b"garbage\n", b"\n\n\n", b"0,0,0,0\n", b"-1\n", b"\x00\x00"])
    return data + extra, "appended %r" % extra


MUTATIONS = [
    (mut_number_extreme, 30),
    (mut_number_from_elsewhere, 6),
    (mut_decimal_comma, 3),
    (mut_field_delete, 6),
    (mut_field_duplicate, 4),
    (mut_line, 18),
    (mut_bit_flip, 8),
    (mut_control, 5),
    (mut_line_ends, 4),
    (mut_bom, 3),
    (mut_long_line, 3),
    (mut_truncate_file, 4),
    (mut_blanks, 3),
    (mut_append, 2),
]


def plan_case(program, index, seed, samples_root):
    """The sample and the list of (file, mutation) of one case."""
    rng = random.Random("%d:%s:%d" % (seed, program, index))
    names = VELMO_SAMPLES if program == "velmo" else MASTER_SAMPLES
    sample = names[index % len(names)]
    files = sample_files(os.path.join(samples_root, sample))
    steps = []
    count = 1 if rng.random() < 0.7 else rng.randint(2, 4)
    for _ in range(count):
        name = rng.choices(files, [file_weight(program, f) for f in files])[0]
        r = rng.random()
        if r < 0.015:
            steps.append((name, "remove"))
        elif r < 0.03:
            steps.append((name, "empty"))
        else:
            fn = rng.choices([m for m, _ in MUTATIONS], [w for _, w in MUTATIONS])[0]
            steps.append((name, fn))
    return sample, rng, steps


def make_case(folder, sample_folder, rng, steps):
    shutil.copytree(sample_folder, folder)
    os.remove(os.path.join(folder, "README.md"))
    log = []
    for name, step in steps:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            log.append("%s: already removed" % name)
            continue
        if step == "remove":
            os.remove(path)
            log.append("%s: removed" % name)
            continue
        if step == "empty":
            open(path, "wb").close()
            log.append("%s: emptied" % name)
            continue
        with open(path, "rb") as f:
            data = f.read()
        data, what = step(rng, data)
        with open(path, "wb") as f:
            f.write(data)
        log.append("%s: %s" % (name, what))
    return log


# ---- classification ----

BAD_NUMBER = re.compile(rb"nan|inf|\*\*\*", re.IGNORECASE)


def numbers_after(text, skip_lines, first_column=0):
    out = []
    for line in text.splitlines()[skip_lines:]:
        for word in line.split()[first_column:]:
            try:
                out.append(float(word))
            except ValueError:
                pass
    return out


def check_velmo_results(folder, base):
    """A reason the results of a complete run are bad, or None."""
    for suffix in VELMO_REQUIRED:
        path = os.path.join(folder, base + suffix)
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            return "stray file", "result %s missing after exit 0" % (base + suffix)
    for suffix in VELMO_RESULTS:
        path = os.path.join(folder, base + suffix)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            text = f.read()
        if BAD_NUMBER.search(text):
            return "bad results", "%s holds nan, inf or asterisks" % (base + suffix)
        if suffix == ".fat":
            lines = text.splitlines()
            try:
                depths = int(lines[0])
                locations = int(lines[2])
                skip = 3 + locations + 1
            except (ValueError, IndexError):
                return "bad results", ".fat header unreadable"
            if any(v < 0 for v in numbers_after(text, skip)):
                return "bad results", ".fat holds negative damage"
            del depths
        if suffix.endswith("_Crack.out"):
            if any(v < 0 for v in numbers_after(text, 2, 1)):
                return "bad results", "%s holds negative cracking" % (base + suffix)
    return None


def check_master_results(folder, crack_name):
    for name in MASTER_RESULTS + [crack_name]:
        path = os.path.join(os.fsencode(folder), name.encode("latin-1"))
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            return "stray file", "result %s missing after exit 0" % name
        with open(path, "rb") as f:
            text = f.read()
        if BAD_NUMBER.search(text):
            return "bad results", "%s holds nan, inf or asterisks" % name
        if name == crack_name and any(v < 0 for v in numbers_after(text, 0)):
            return "bad results", "%s holds a negative depth or amount" % name
    return None


def strays(folder, before):
    now = set(os.listdir(folder))
    return sorted(f for f in now if ".partial-" in f), now - before


def error_line(stderr, program):
    lines = [l for l in stderr.decode("utf-8", "replace").splitlines()
             if l.startswith(program + ":") and ": warning:" not in l]
    return lines[-1] if lines else ""


def names_a_file(line, program, folder):
    m = re.match(re.escape(program) + r": (.+?): ", line)
    if not m:
        return False
    name = m.group(1)
    if program == "Velmo":
        return name.startswith("/")
    return "." in name or "/" in name or name.upper() == name


def classify(program, code, timed_out, stderr, folder, base, before, crack_name):
    if any(mark in stderr for mark in SANITIZER_MARKS):
        if b"hard rss limit exhausted" in stderr or b"allocation-size-too-big" in stderr:
            return "memory limit", ""
        return "sanitizer report", ""
    if timed_out:
        return "hang", ""
    name = "Velmo" if program == "velmo" else "master"
    good = VELMO_GOOD_EXITS if program == "velmo" else MASTER_GOOD_EXITS
    if code < 0 or code not in good:
        return "crash", "exit %d" % code
    partial, new = strays(folder, before)
    if partial:
        return "stray file", "temporary %s" % partial[0]
    line = error_line(stderr, name)
    if code == 0:
        bad = (check_velmo_results(folder, base) if program == "velmo"
               else check_master_results(folder, crack_name))
        if bad:
            return bad
        return "good: complete", ""
    if program == "velmo" and code in (3, 5):
        left = sorted(f for f in new if any(f == base + s for s in VELMO_RESULTS))
        if left:
            return "stray file", "result written by a run that stopped: %s" % left[0]
    if program == "velmo" and code == 3:
        return "solver stop", line
    if program == "velmo" and code == 5 or "out of memory" in line:
        return "good: out of memory", line
    if not names_a_file(line, name, folder):
        return "no file named", line or "(no error line)"
    if program == "velmo" and code == 2 and new:
        return "stray file", "written by a refused run: %s" % sorted(new)[0]
    if program == "master" and code == 2:
        left = sorted(f for f in new if f in MASTER_RESULTS or os.fsencode(f) == crack_name.encode("latin-1"))
        if left:
            return "stray file", "result left by a refused run: %s" % left[0]
    if program == "master" and code == 1:
        return "good: model check", line
    if code == 2:
        return "good: refused", line
    return "good: other", line


def crack_output_name(folder):
    """The cracking output a run writes: the 12-character name field of line 5 of DATA.IN."""
    path = os.path.join(folder, "DATA.IN")
    try:
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
        return lines[4].rstrip(b"\r")[:12].strip(b" ").decode("latin-1")
    except (OSError, IndexError):
        return ""


def run_case(args, program, index, keep_always=False):
    sample, rng, steps = plan_case(program, index, args.seed, args.samples)
    folder = os.path.join(args.work, "cases", "%s-%d" % (program, index))
    shutil.rmtree(folder, ignore_errors=True)
    log = make_case(folder, os.path.join(args.samples, sample), rng, steps)
    crack_name = crack_output_name(folder) if program == "master" else ""
    before = set(os.listdir(folder))
    if program == "velmo":
        command = [os.path.abspath(args.velmo), sample + ".qrn"]
    else:
        command = [os.path.abspath(args.master), "INPUTMC.PRM"]
    env = dict(os.environ)
    env["VELMO_THREADS"] = "1"
    env["ASAN_OPTIONS"] = ("detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=3072:"
                           "hard_rss_limit_mb=4096")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1"
    timeout = args.timeouts[sample]
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, env=env, start_new_session=True)
    timed_out = False
    try:
        _, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(process.pid, signal.SIGKILL)
        _, stderr = process.communicate()
    seconds = time.monotonic() - start
    verdict, detail = classify(program, process.returncode, timed_out, stderr, folder, sample, before,
                               crack_name)
    if not verdict.startswith("good") or keep_always:
        kept = os.path.join(args.work, "keep", "%s-%d" % (program, index))
        shutil.rmtree(kept, ignore_errors=True)
        shutil.move(folder, kept)
        with open(os.path.join(kept, "CASE.txt"), "w") as f:
            f.write("program %s case %d seed %d sample %s exit %s%s (%.1f s)\n" %
                    (program, index, args.seed, sample, process.returncode,
                     " timed out" if timed_out else "", seconds))
            f.write("class: %s %s\n" % (verdict, detail))
            f.write("".join(m + "\n" for m in log))
        with open(os.path.join(kept, "STDERR.txt"), "wb") as f:
            f.write(stderr)
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return program, index, sample, verdict, detail, log, seconds


def base_timeouts(args):
    """Each sample run once as it stands: it must complete; its time sets the timeout."""
    timeouts = {}
    for program, names in (("velmo", VELMO_SAMPLES), ("master", MASTER_SAMPLES)):
        if (program == "velmo" and args.velmo_cases == 0) or (program == "master" and args.master_cases == 0):
            continue
        for sample in names:
            folder = os.path.join(args.work, "base", sample)
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(os.path.join(args.samples, sample), folder)
            binary = args.velmo if program == "velmo" else args.master
            argument = sample + ".qrn" if program == "velmo" else "INPUTMC.PRM"
            start = time.monotonic()
            done = subprocess.run([os.path.abspath(binary), argument], cwd=folder, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=dict(os.environ, VELMO_THREADS="1"))
            seconds = time.monotonic() - start
            if done.returncode != 0:
                sys.exit("the sample %s does not run as it stands (exit %d): %s" %
                         (sample, done.returncode, done.stderr.decode("utf-8", "replace")[-2000:]))
            # A mutation may lengthen a run (a longer period); a hang runs on without end.
            timeouts[sample] = max(args.min_timeout, args.timeout_factor * seconds)
            print("sample %-16s %6.1f s, timeout %6.0f s" % (sample, seconds, timeouts[sample]), flush=True)
    return timeouts


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-asan", help="build folder holding Velmo and master")
    parser.add_argument("--velmo", help="Velmo program (default <build>/Velmo)")
    parser.add_argument("--master", help="master program (default <build>/master)")
    parser.add_argument("--samples", default=os.path.join(here, "..", "examples"))
    parser.add_argument("--work", default="mutation-campaign", help="folder of the cases (made anew)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--velmo-cases", type=int, default=3000)
    parser.add_argument("--master-cases", type=int, default=1000)
    parser.add_argument("--first", type=int, default=0, help="number of the first case")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout-factor", type=float, default=6.0)
    parser.add_argument("--min-timeout", type=float, default=60.0)
    parser.add_argument("--case", action="append", default=[],
                        help="rerun one case, e.g. velmo:17 (keeps its folder)")
    args = parser.parse_args()
    args.velmo = args.velmo or os.path.join(args.build, "Velmo")
    args.master = args.master or os.path.join(args.build, "master")
    args.samples = os.path.abspath(args.samples)
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)

    if args.case:
        wanted = [(c.split(":")[0], int(c.split(":")[1])) for c in args.case]
        args.velmo_cases = sum(1 for p, _ in wanted if p == "velmo")
        args.master_cases = sum(1 for p, _ in wanted if p == "master")
        args.timeouts = collections.defaultdict(lambda: 600.0)
        for program, index in wanted:
            result = run_case(args, program, index, keep_always=True)
            print("%s:%d %s: %s %s\n  %s" % (program, index, result[2], result[3], result[4],
                                              "\n  ".join(result[5])))
        return

    args.timeouts = base_timeouts(args)
    cases = [("velmo", args.first + i) for i in range(args.velmo_cases)]
    cases += [("master", args.first + i) for i in range(args.master_cases)]
    counts = {"velmo": collections.Counter(), "master": collections.Counter()}
    log_path = os.path.join(args.work, "outcomes.tsv")
    with open(log_path, "w") as log, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(run_case, args, p, i) for p, i in cases]
        for n, future in enumerate(concurrent.futures.as_completed(futures), 1):
            program, index, sample, verdict, detail, steps, seconds = future.result()
            counts[program][verdict] += 1
            log.write("%s\t%d\t%s\t%s\t%.1f\t%s\t%s\n" % (program, index, sample, verdict, seconds,
                                                        detail.replace("\t", " "), " | ".join(steps)))
            log.flush()
            if not verdict.startswith("good"):
                print("%s:%d %s: %s %s" % (program, index, sample, verdict, detail[:200]), flush=True)
            if n % 100 == 0:
                print("... %d of %d cases" % (n, len(cases)), flush=True)
    print("\nseed %d; outcomes in %s" % (args.seed, log_path))
    for program in ("velmo", "master"):
        if not counts[program]:
            continue
        print("%s: %d cases" % (program, sum(counts[program].values())))
        for verdict, count in sorted(counts[program].items()):
            print("  %-22s %6d" % (verdict, count))
    bad = sum(c for p in counts.values() for v, c in p.items() if not v.startswith("good"))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
