#!/usr/bin/env python3
"""End-to-end checks of ORVIK_harlox inside a real Pure Data.

Each case writes a patch whose message box sends a list of messages to the
object, runs `pd -batch`, and compares what a [print] shows and which files the
object wrote next to the patch.

usage: harlox_e2e.py MODULE_DIR PROJECTMAKER EXAMPLE_MAKER EXPECTED_JSON [CASE...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

MODULE_DIR, PROJECTMAKER, EXAMPLE_MAKER, EXPECTED_JSON = [os.path.abspath(a) for a in sys.argv[1:5]]
ONLY = set(sys.argv[5:])

with open(EXPECTED_JSON, "rb") as f:
    EXAMPLE_TEXT = f.read()
EMPTY_TEXT = b'{\n    "nodes": {},\n    "sets": {}\n}'


def make(workdir, name, *args):
    subprocess.run([PROJECTMAKER, os.path.join(workdir, name)] + [str(a) for a in args], check=True)


def patch_text(messages, creation_args=""):
    sends = "".join(" \\; harlox " + m for m in messages)
    return ("#N canvas 0 50 450 300 12;\n"
            "#X obj 10 10 r harlox;\n"
            "#X obj 10 150 ORVIK_harlox%s;\n"
            "#X obj 10 180 print R;\n"
            "#X obj 200 10 loadbang;\n"
            "#X msg 200 40%s \\; pd quit;\n"
            "#X connect 0 0 1 0;\n"
            "#X connect 1 0 2 0;\n"
            "#X connect 3 0 4 0;\n") % ((" " + creation_args) if creation_args else "", sends)


def pd_env():
    """A sanitizer-built module needs its runtime preloaded into the plain pd binary."""
    env = dict(os.environ)
    preload = os.environ.get("HARLOX_PD_PRELOAD")
    if preload:
        env["LD_PRELOAD"] = preload
        env["ASAN_OPTIONS"] = "detect_leaks=0"  # pd's own allocations are not ours to judge
    return env


# Runs pd, then prints the peak resident size of what it ran (pd alone) in kB.
PEAK_WRAPPER = ("import resource, subprocess, sys\n"
                "rc = subprocess.run(sys.argv[1:]).returncode\n"
                "print('PEAK_KB %d' % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, flush=True)\n"
                "sys.exit(rc)\n")


def run_pd(workdir, patch, extra_path=None, fd_limit=None, cwd=None, pre=None, peak=None):
    """The [print] lines of one pd run; (peak), a list, receives pd's peak size in kB."""
    cmd = ["pd", "-nogui", "-noaudio", "-nomidi", "-batch", "-stderr", "-path", MODULE_DIR]
    if extra_path:
        cmd += ["-path", extra_path]
    cmd += ["-open", os.path.join(workdir, patch)]
    if peak is not None:
        cmd = [sys.executable, "-c", PEAK_WRAPPER] + cmd
    if fd_limit:
        import resource
        pre = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (fd_limit, fd_limit))
    try:
        p = subprocess.run(cmd, cwd=cwd or "/", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=120, preexec_fn=pre, env=pd_env())
    except subprocess.TimeoutExpired:
        raise AssertionError("pd did not finish within 120 s: something blocked it")
    out = p.stdout.decode(errors="replace")
    if peak is not None:
        peak += [int(line.split()[1]) for line in out.splitlines() if line.startswith("PEAK_KB ")]
    if "Sanitizer" in out or "runtime error:" in out:
        raise AssertionError("sanitizer report:\n" + out)
    if p.returncode != 0:
        raise AssertionError("pd exited with %d:\n%s" % (p.returncode, out))
    if "couldn't create" in out:
        raise AssertionError("pd could not create the object:\n" + out)
    return [line[3:] for line in out.splitlines() if line.startswith("R: ")]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(cond, what):
    if not cond:
        raise AssertionError(what)


# ---- cases: each gets a fresh directory and returns nothing, raising on a mismatch ----

def case_reports_table(d):
    """Every report of the outlet table, in one object's life."""
    make(d, "ex.prj", "example")
    make(d, "bad.prj", "badmagic")
    with open(os.path.join(d, "keep.json"), "w") as f:
        f.write("keep me")
    write_patch(d, "p.pd", [
        "write_map",                   # no name
        "write_map keep.json",         # no document yet: the file stays
        "map 3",                       # no project yet: silent
        "read_project",                # no name
        "read_project missing.prj",    # not found
        "map 0",
        "read_project ex.prj",         # loads map 0
        "write_map out.json",
        "read_project bad.prj",        # found but broken
        "write_map empty.json",
        "read_project ex.prj",
        "map 7",                       # stored path, no such map
        "map 0",                       # the stored path still works
        "write_map again.json",
        "write_map nodir/x.json",      # cannot be opened
    ])
    lines = run_pd(d, "p.pd")
    check(lines == ["mapA write  0", "mapA write keep.json 0", "map read 0", "map read 0",
                    "map read 1", "mapA write out.json 1", "map read 0", "mapA write empty.json 1",
                    "map read 1", "map read 0", "map read 1", "mapA write again.json 1", "mapA write nodir/x.json 0"],
          "reports: %r" % lines)
    check(read(os.path.join(d, "keep.json")) == b"keep me", "write without a document touched the file")
    check(read(os.path.join(d, "out.json")) == EXAMPLE_TEXT, "example JSON differs")
    check(read(os.path.join(d, "empty.json")) == EMPTY_TEXT, "failed load must leave an empty document")
    check(read(os.path.join(d, "again.json")) == EXAMPLE_TEXT, "map 0 after map 7 differs")


def case_not_found_keeps_document(d):
    make(d, "ex.prj", "example")
    write_patch(d, "p.pd", ["read_project ex.prj", "read_project nowhere.prj", "write_map out.json"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "map read 0", "mapA write out.json 1"], "reports: %r" % lines)
    check(read(os.path.join(d, "out.json")) == EXAMPLE_TEXT, "previous document lost")


def case_python_fixture(d):
    """A project written without our writer gives the same JSON byte for byte."""
    subprocess.run([sys.executable, EXAMPLE_MAKER, os.path.join(d, "py.prj")], check=True)
    write_patch(d, "p.pd", ["read_project py.prj", "write_map out.json"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "mapA write out.json 1"], "reports: %r" % lines)
    check(read(os.path.join(d, "out.json")) == EXAMPLE_TEXT, "JSON of the Python-made project differs")


def case_map_numbers(d):
    """Numbers are truncated towards zero; -1 reaches the loader as 4294967295."""
    make(d, "several.prj", "several")
    make(d, "minus1.prj", "example", 4294967295)
    make(d, "big.prj", "example", 2147483648)  # where numbers that do not fit end up
    write_patch(d, "p.pd", ["map 1", "read_project several.prj", "write_map ring.json",
                            "map 2.9", "write_map two.json", "map -0.5", "write_map zero.json",
                            "map -1", "read_project minus1.prj", "write_map minus1.json",
                            "read_project big.prj", "map 1e+10", "map -1e+10", "map 3e+09", "map 2.14748e+09"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "mapA write ring.json 1", "map read 1", "mapA write two.json 1",
                    "map read 1", "mapA write zero.json 1", "map read 0", "map read 1",
                    "mapA write minus1.json 1", "map read 0", "map read 1", "map read 1", "map read 1",
                    "map read 0"], "reports: %r" % lines)
    ring = json.loads(read(os.path.join(d, "ring.json")))
    check(len(ring["nodes"]) == 10 and len(ring["sets"]) == 8, "ring map: %r" % ring)
    check(read(os.path.join(d, "two.json")) == EMPTY_TEXT, "map 2 is empty")
    check(read(os.path.join(d, "zero.json")) == EXAMPLE_TEXT, "map 0 is the example")
    check(read(os.path.join(d, "minus1.json")) == EXAMPLE_TEXT, "map 4294967295")


def case_creation_arguments_ignored(d):
    make(d, "ex.prj", "example")
    write_patch(d, "p.pd", ["read_project ex.prj"], creation_args="5")
    check(run_pd(d, "p.pd") == ["map read 1"], "an argument changed the map number")


def case_malformed_files(d):
    """Damaged files are failed loads, never a crash; the document is then empty.

    Damage to the header, the zlib header or the middle of the data must fail. Damage
    near the end may leave every promised byte intact, or change a value only; then
    the load may succeed, but the document must still be sound JSON.
    """
    must_fail = [("trunc%d.prj" % n, ["truncated", n]) for n in (0, 4, 7, 8, 9, 20, 100, 300)]
    must_fail += [("flip%d.prj" % n, ["flipped", n]) for n in (0, 3, 4, 7, 8)]
    must_fail += [("magic.prj", ["badmagic"]), ("raw.prj", ["uncompressed"]), ("deep.prj", ["deep", 300])]
    either = [("flip%d.prj" % n, ["flipped", n]) for n in (12, 40, 120, 200, 300, 400, 409)]
    either += [("trunc%d.prj" % n, ["truncated", n]) for n in (405, 407, 409, 410)]
    variants = must_fail + either
    messages = []
    for name, args in variants:
        make(d, name, *args)
        messages += ["read_project " + name, "write_map " + name + ".json"]
    write_patch(d, "p.pd", messages)
    lines = run_pd(d, "p.pd")
    check(len(lines) == 2 * len(variants), "reports: %r" % lines)
    for i, (name, _) in enumerate(variants):
        text = read(os.path.join(d, name + ".json"))
        if i < len(must_fail) or lines[2 * i] == "map read 0":
            check(lines[2 * i] == "map read 0", "%s: %s" % (name, lines[2 * i]))
            check(text == EMPTY_TEXT, name + ": document not empty")
        else:
            check(lines[2 * i] == "map read 1", "%s: %s" % (name, lines[2 * i]))
            check(set(json.loads(text)) == {"nodes", "sets"}, name + ": unsound document")


def case_empty_nested_reference(d):
    """A "kids" field without a message is passed over, the rest of the map still loads."""
    make(d, "emptyref.prj", "emptyref")
    write_patch(d, "p.pd", ["read_project emptyref.prj", "write_map out.json"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "mapA write out.json 1"], "reports: %r" % lines)
    doc = json.loads(read(os.path.join(d, "out.json")))
    check(sorted(doc["nodes"]) == ["1", "10", "2"] and doc["sets"] == {}, "document: %r" % doc)


def case_relative_write_and_search_path(d):
    """The project is found through -path; "write_map" writes next to the patch, not the cwd."""
    lib = os.path.join(d, "lib")
    os.mkdir(lib)
    make(lib, "found.prj", "example")
    write_patch(d, "p.pd", ["read_project found.prj", "write_map sub.json"])
    elsewhere = tempfile.mkdtemp()
    try:
        lines = run_pd(d, "p.pd", extra_path=lib, cwd=elsewhere)
        check(not os.path.exists(os.path.join(elsewhere, "sub.json")), "wrote into the cwd")
    finally:
        shutil.rmtree(elsewhere)
    check(lines == ["map read 1", "mapA write sub.json 1"], "reports: %r" % lines)
    check(read(os.path.join(d, "sub.json")) == EXAMPLE_TEXT, "JSON differs")


def case_no_descriptor_leak(d):
    """Many loads under a small descriptor limit all succeed."""
    make(d, "ex.prj", "example")
    write_patch(d, "p.pd", ["read_project ex.prj"] * 150)
    lines = run_pd(d, "p.pd", fd_limit=64)
    check(lines == ["map read 1"] * 150, "failed after %d loads" % lines.count("map read 1"))


def case_help_patch(d):
    """The help patch next to the module opens and creates the object."""
    out = subprocess.run(["pd", "-nogui", "-noaudio", "-nomidi", "-stderr", "-path", MODULE_DIR,
                          "-open", os.path.join(MODULE_DIR, "ORVIK_harlox-help.pd"),
                          "-send", "pd quit"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=120, env=pd_env()).stdout.decode(errors="replace")
    check("couldn't create" not in out and "ORVIK_harlox: Vexoplan map reader" in out, out)


def case_hostile_node_ids(d):
    """IDs picked to share one bucket of seed-0 tables load like random ones, to the same JSON shape."""
    make(d, "colliding.prj", "colliding", 20000)
    make(d, "random.prj", "random", 20000)
    write_patch(d, "p.pd", ["read_project colliding.prj", "write_map colliding.json",
                            "read_project random.prj", "write_map random.json"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "mapA write colliding.json 1", "map read 1", "mapA write random.json 1"],
          "reports: %r" % lines)
    for name in ("colliding.json", "random.json"):
        doc = json.loads(read(os.path.join(d, name)))
        check(len(doc["nodes"]) == 20000 and doc["sets"] == {}, name + ": %d nodes" % len(doc["nodes"]))


def case_amplifying_files(d):
    """Small files that stand for huge trees are refused before the memory is taken."""
    make(d, "ex.prj", "example")
    make(d, "tree.prj", "amplify", 8000000)    # 0.25 MB file, 128 MB inflated, a 1 GB tree
    make(d, "header.prj", "amplify", 40000000)  # 1.2 MB file promising 640 MB
    make(d, "fits.prj", "amplify", 1000000)     # large, yet within the budget
    write_patch(d, "p.pd", ["read_project ex.prj", "read_project tree.prj", "write_map tree.json",
                            "read_project header.prj", "read_project fits.prj", "write_map fits.json"])
    peak = []
    lines = run_pd(d, "p.pd", peak=peak)
    check(lines == ["map read 1", "map read 0", "mapA write tree.json 1", "map read 0", "map read 1",
                    "mapA write fits.json 1"], "reports: %r" % lines)
    check(read(os.path.join(d, "tree.json")) == EMPTY_TEXT, "a refused load leaves an empty document")
    check(read(os.path.join(d, "fits.json")) == EXAMPLE_TEXT, "the map beside the junk differs")
    # Sanitizer builds keep shadow memory and quarantines: the bound is for the plain build.
    if not os.environ.get("HARLOX_PD_PRELOAD"):
        check(peak and peak[0] < 1024 * 1024, "pd's peak was %r kB" % peak)


def case_names_that_are_no_regular_file(d):
    """A FIFO without a writer, a directory or a device answers at once instead of blocking pd."""
    make(d, "ex.prj", "example")
    os.mkfifo(os.path.join(d, "fifo.prj"))
    os.mkdir(os.path.join(d, "dir.prj"))
    write_patch(d, "p.pd", ["read_project ex.prj", "read_project fifo.prj", "read_project dir.prj",
                            "read_project /dev/zero", "write_map out.json", "map 0"])
    lines = run_pd(d, "p.pd")
    check(lines == ["map read 1", "map read 0", "map read 0", "map read 0", "mapA write out.json 1",
                    "map read 1"], "reports: %r" % lines)
    check(read(os.path.join(d, "out.json")) == EXAMPLE_TEXT, "a refused name changed the document")


def case_failed_write_keeps_the_old_file(d):
    """A write that runs out of room part way leaves the previous file whole and no temporary file."""
    make(d, "ex.prj", "example")
    with open(os.path.join(d, "out.json"), "w") as f:
        f.write("previous")
    write_patch(d, "p.pd", ["read_project ex.prj", "write_map out.json"])
    before = sorted(os.listdir(d))

    def small_files():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # kept across exec: the write fails, pd lives
        resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))
    lines = run_pd(d, "p.pd", pre=small_files)
    check(lines == ["map read 1", "mapA write out.json 0"], "reports: %r" % lines)
    check(read(os.path.join(d, "out.json")) == b"previous", "the previous file was damaged")
    check(sorted(os.listdir(d)) == before, "left behind: %r" % sorted(set(os.listdir(d)) - set(before)))


def write_patch(d, name, messages, creation_args=""):
    with open(os.path.join(d, name), "w") as f:
        f.write(patch_text(messages, creation_args))
    return True


def main():
    cases = [(n, f) for n, f in sorted(globals().items()) if n.startswith("case_")]
    failed = 0
    for name, fn in cases:
        if ONLY and name[5:] not in ONLY:
            continue
        d = tempfile.mkdtemp(prefix="harlox_e2e_")
        try:
            fn(d)
            print("ok   " + name[5:])
        except Exception as e:  # report every case, then fail
            failed += 1
            print("FAIL " + name[5:] + ": " + str(e))
        finally:
            shutil.rmtree(d, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
