#!/usr/bin/env python3
"""`cmake --install` of this build tree puts exactly the two deliverables where their hosts find them.

Installs into a scratch prefix (--prefix) and into a staging root (DESTDIR, the configured prefix)
and checks which files land. Real Pd, given only the installed folder on its path, runs cases of
harlox_e2e.py there (a project read, the help patch); the test host renders through the installed
plug-in. As root, in a private mount namespace with the staged /usr/local in place of the real one,
Pd is also given no path at all and must load the object from the default folder by itself.

usage: install_e2e.py CMAKE BUILD_DIR VSTHOST HARLOX_E2E PROJECTMAKER EXAMPLE_MAKER EXPECTED_JSON
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CMAKE, BUILD_DIR, VSTHOST, HARLOX_E2E, PROJECTMAKER, EXAMPLE_MAKER, EXPECTED_JSON = sys.argv[1:8]


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def cache_value(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and key.split(":")[0] == name:
                return value
    raise AssertionError(name + " is not in the build's cache")


PREFIX = cache_value("CMAKE_INSTALL_PREFIX")
HARLOX_DIR = cache_value("HARLOX_INSTALL_DIR")
PLINRAK_DIR = cache_value("PLINRAK_INSTALL_DIR")


def install(prefix=None, destdir=None):
    cmd = [CMAKE, "--install", BUILD_DIR] + (["--prefix", prefix] if prefix else [])
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(p.returncode == 0, "%s failed:\n%s" % (" ".join(cmd), p.stdout.decode(errors="replace")))


def files_under(root):
    found = set()
    for d, dirs, files in os.walk(root):
        found.update(os.path.join(d, n) for n in files + [n for n in dirs if os.path.islink(os.path.join(d, n))])
    return found


def check_files(root, harlox_dir, plinrak_dir):
    expected = {os.path.join(harlox_dir, "ORVIK_harlox.pd_linux"), os.path.join(harlox_dir, "ORVIK_harlox-help.pd"),
                os.path.join(plinrak_dir, "+plinrak.so")}
    found = files_under(root)
    check(found == expected, "missing: %r, unexpected: %r" % (sorted(expected - found), sorted(found - expected)))


def placed(root, prefix, folder):
    """Where a folder of the install rules lands: below the prefix unless absolute, below DESTDIR always."""
    return os.path.normpath(os.path.join(root, os.path.join(prefix, folder).lstrip("/")))


def harlox_cases(module_dir):
    """harlox_e2e.py's own cases, with only the installed folder on Pd's path."""
    p = subprocess.run([sys.executable, HARLOX_E2E, module_dir, PROJECTMAKER, EXAMPLE_MAKER, EXPECTED_JSON,
                        "not_found_keeps_document", "help_patch"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.decode(errors="replace")
    check(p.returncode == 0 and out.count("ok   ") == 2, "Pd with the installed folder:\n" + out)


def vsthost_renders(plugin, d):
    sound, rendered = os.path.join(d, "in.wav"), os.path.join(d, "out.wav")
    subprocess.run([VSTHOST, "--make-test-sound", sound, "--seconds", "0.5"], check=True)
    p = subprocess.run([VSTHOST, plugin, sound, rendered], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.decode(errors="replace")
    peak = re.search(r"frames at .* peak ([0-9.]+)", out)
    check(p.returncode == 0 and peak and float(peak.group(1)) > 0, "the test host with the installed plug-in:\n" + out)


def pd_finds_it_unaided(staged_usr_local, folder, d):
    """Pd with no -path, an empty home and the staged tree as /usr/local loads the object from (folder)."""
    if os.geteuid() != 0 or subprocess.run(["unshare", "--mount", "true"], stderr=subprocess.DEVNULL).returncode:
        return "skip: no private mount namespace here (needs root)"
    preload = os.environ.get("HARLOX_PD_PRELOAD")
    if preload and preload.startswith("/usr/local/"):
        return "skip: the sanitizer runtime lives in /usr/local, which the check hides"
    home, work = os.path.join(d, "home"), os.path.join(d, "work")
    os.mkdir(home)
    os.mkdir(work)
    subprocess.run([PROJECTMAKER, os.path.join(work, "ex.prj"), "example"], check=True)
    with open(os.path.join(work, "p.pd"), "w") as f:
        f.write("#N canvas 0 50 450 300 12;\n"
                "#X obj 10 10 r harlox;\n"
                "#X obj 10 150 ORVIK_harlox;\n"
                "#X obj 10 180 print R;\n"
                "#X obj 200 10 loadbang;\n"
                "#X msg 200 40 \\; harlox read_project ex.prj \\; pd quit;\n"
                "#X connect 0 0 1 0;\n"
                "#X connect 1 0 2 0;\n"
                "#X connect 3 0 4 0;\n")
    # Only pd gets the sanitizer runtime, as in harlox_e2e.py.
    pd = ["env", "LD_PRELOAD=" + preload, "ASAN_OPTIONS=detect_leaks=0"] if preload else []
    pd += ["pd", "-verbose", "-nogui", "-noaudio", "-nomidi", "-batch", "-stderr", "-open", os.path.join(work, "p.pd")]
    cmd = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", 'mount --bind "$0" /usr/local && exec "$@"',
           staged_usr_local] + pd
    env = dict(os.environ, HOME=home)
    try:
        p = subprocess.run(cmd, cwd="/", env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    except subprocess.TimeoutExpired:
        raise AssertionError("pd did not finish within 120 s")
    out = p.stdout.decode(errors="replace")
    loaded = "tried %s/ORVIK_harlox.pd_linux and succeeded" % folder
    check(p.returncode == 0 and loaded in out and "R: map read 1" in out.splitlines(),
          "Pd without a path did not use %s:\n%s" % (folder, out))
    return None


def main():
    failed = 0
    d = tempfile.mkdtemp(prefix="install_e2e_")
    try:
        # (name, install, DESTDIR or "/", prefix, the folder that must hold exactly the three files)
        steps = []
        if os.path.isabs(HARLOX_DIR) or os.path.isabs(PLINRAK_DIR):
            print("skip prefix: a folder is absolute, --prefix does not move it")
        else:
            scratch = os.path.join(d, "prefix")
            steps.append(("prefix", lambda: install(prefix=scratch), "/", scratch, scratch))
        stage = os.path.join(d, "stage")
        steps.append(("destdir", lambda: install(destdir=stage), stage, PREFIX, stage))
        for name, run, destdir, prefix, files_root in steps:
            try:
                run()
                harlox, plinrak = placed(destdir, prefix, HARLOX_DIR), placed(destdir, prefix, PLINRAK_DIR)
                check_files(files_root, harlox, plinrak)
                harlox_cases(harlox)
                vsthost_renders(os.path.join(plinrak, "+plinrak.so"), d)
                print("ok   " + name)
            except Exception as e:
                failed += 1
                print("FAIL %s: %s" % (name, e))
        # Where this build puts the external is where Pd must look by itself; only /usr/local can be
        # swapped for the staged tree without touching the machine.
        folder = placed("/", PREFIX, HARLOX_DIR)
        if not folder.startswith("/usr/local/"):
            print("skip unaided: this build installs the external into %s, outside /usr/local" % folder)
        else:
            try:
                why = pd_finds_it_unaided(os.path.join(stage, "usr", "local"), folder, d)
                print(why.replace("skip:", "skip unaided:") if why else "ok   unaided")
            except Exception as e:
                failed += 1
                print("FAIL unaided: %s" % e)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
