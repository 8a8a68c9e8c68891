"""Start-up time and memory of the shell against the floor of its engine (floor_webview): both open the same
page served on 127.0.0.1, in turns, each run with a fresh home under one Xvfb.

Start-up is the time from the spawn to the page's load event, as the server receives the page's report of it.
Memory is the sum of PSS over the program and every process below it (the web view's own processes), read
from /proc/<pid>/smaps_rollup once the page has settled.

    python3 bench/startup_memory.py [--build build/default] [--runs 10] [--settle 3]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Display, Server, html  # noqa: E402

PORT = 47850  # the start address compiled into corvanta_startup (bench/startup.json)
URL = f"http://127.0.0.1:{PORT}/"

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Start-up</title></head>
<body><h1>Start-up</h1><p>A small page that reports its load event.</p>
<script>
addEventListener('load', () => fetch('/loaded?t=' + (performance.timeOrigin + performance.now())));
</script></body></html>"""


def descendants(root):
    """root and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The name may hold spaces and parentheses: the fields after the last ')' are fixed.
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "gone"


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Run:
    def __init__(self, display, argv):
        self.home = tempfile.mkdtemp(prefix="corvanta-bench-")
        env = display.env(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                          XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                          XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                          XDG_RUNTIME_DIR=self.home, NO_AT_BRIDGE="1")
        self.spawned = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def end(self):
        tree = descendants(self.process.pid)
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        # The web view's processes leave when their connection to the program closes; make sure they did.
        deadline = time.monotonic() + 5
        while any(alive(pid) for pid in tree[1:]) and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid in tree[1:]:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.home, ignore_errors=True)


def measure(display, loaded, argv, settle):
    loaded.clear()
    run = Run(display, argv)
    try:
        if not loaded.wait(60):
            raise RuntimeError(f"no load event from {argv[0]}")
        startup = loaded.time - run.spawned
        time.sleep(settle)
        tree = descendants(run.process.pid)
        parts = {}
        for pid in tree:
            name = "program" if pid == run.process.pid else comm(pid)
            parts[name] = parts.get(name, 0) + pss_kib(pid)
        return startup, sum(parts.values()), parts
    finally:
        run.end()


class Loaded(threading.Event):
    time = 0.0

    def route(self, handler, query):
        self.time = time.monotonic()
        self.set()
        return (204, {}, b"")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()
    programs = {
        "corvanta": [os.path.join(args.build, "bench", "corvanta_startup")],
        "floor": [os.path.join(args.build, "bench", "floor_webview"), "load", URL],
    }
    loaded = Loaded()
    routes = {"/": lambda h, q: html(PAGE), "/loaded": loaded.route}
    results = {name: [] for name in programs}
    with Display() as display, Server(PORT, routes):
        for i in range(args.runs):
            # Alternate who goes first, so that neither always follows the other's leftovers.
            order = list(programs) if i % 2 == 0 else list(reversed(programs))
            for name in order:
                startup, memory, parts = measure(display, loaded, programs[name], args.settle)
                results[name].append((startup, memory))
                detail = ", ".join(f"{part} {kib / 1024:.1f}" for part, kib in sorted(parts.items()))
                print(f"run {i + 1:2} {name:8} start-up {startup * 1000:7.1f} ms  "
                      f"PSS {memory / 1024:7.1f} MiB ({detail})", flush=True)

    medians = {name: (statistics.median(s for s, _ in r), statistics.median(m for _, m in r))
               for name, r in results.items()}
    print()
    for name, (startup, memory) in medians.items():
        print(f"median {name:8} start-up {startup * 1000:7.1f} ms  PSS {memory / 1024:7.1f} MiB")
    startup_ratio = medians["corvanta"][0] / medians["floor"][0]
    memory_ratio = medians["corvanta"][1] / medians["floor"][1]
    print(f"ratio corvanta/floor: start-up {startup_ratio:.3f}  memory {memory_ratio:.3f}  (goal: both <= 1.10)")
    return 0 if startup_ratio <= 1.10 and memory_ratio <= 1.10 else 1


if __name__ == "__main__":
    sys.exit(main())
