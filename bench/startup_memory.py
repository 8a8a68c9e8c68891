"""Start-up time and memory of the shell against the floor of its engine (floor_webview): both open the same
page served on 127.0.0.1, in turns, each run with a fresh home under one Xvfb.

Start-up is the time from the spawn to the page's load event, as the server receives the page's report of it.
Memory is the sum of PSS over the program and every process below it (the web view's own processes), read
from /proc/<pid>/smaps_rollup once the page has settled.

--floors runs the floor twice, at the engine's defaults and with accelerated compositing off (what the shell
chooses on a machine without a GPU), so that one run shows all three. --scroll SECONDS then opens a long
chat-like page in each and scrolls it on every animation frame for that long, reporting frames per second
and the slowest frames. Ratios are always against the floor at the engine's defaults.

    python3 bench/startup_memory.py [--build build/default] [--runs 10] [--settle 3] [--floors] [--scroll 4]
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


def chat_page(seconds):
    """A long conversation; after load it scrolls a few pixels every frame and reports the frames' timing."""
    turns = []
    for i in range(300):
        if i % 2:
            code = ("<pre><code>" + "\n".join(f"for (int k = 0; k &lt; {i + j}; ++k) total += values[k];"
                                               for j in range(6)) + "</code></pre>") if i % 6 == 1 else ""
            turns.append(f'<div class="turn reply"><p>Answer {i}: ' + "Here is what the model says about it. " * 12 +
                         f'</p>{code}<ul><li>one point</li><li>another point</li><li>a third point</li></ul></div>')
        else:
            turns.append(f'<div class="turn ask"><p>Question {i}: how does this part work?</p></div>')
    return f"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>Chat</title><style>
body {{ font-family: sans-serif; margin: 0; background: #f7f7f8; }}
main {{ max-width: 720px; margin: 0 auto; padding: 16px; }}
.turn {{ border-radius: 12px; padding: 8px 16px; margin: 12px 0; box-shadow: 0 1px 3px rgba(0,0,0,.15); }}
.ask {{ background: #dbeafe; margin-left: 25%; }}
.reply {{ background: #fff; }}
pre {{ background: #1e1e1e; color: #d4d4d4; padding: 8px; border-radius: 6px; overflow-x: auto; }}
header {{ position: sticky; top: 0; background: rgba(255,255,255,.9); padding: 8px; }}
</style></head><body><header>Chat</header><main>{"".join(turns)}</main>
<script>
addEventListener('load', () => setTimeout(() => {{
  const gaps = [];
  let last = 0, start = 0;
  function frame(t) {{
    if (!start) start = t; else gaps.push(t - last);
    last = t;
    scrollBy(0, 6);
    if (t - start < {seconds * 1000}) return requestAnimationFrame(frame);
    gaps.sort((a, b) => a - b);
    const p95 = gaps[Math.floor(gaps.length * 0.95)];
    const long = gaps.filter(g => g > 25).length;
    fetch(`/scrolled?fps=${{gaps.length * 1000 / (t - start)}}&p95=${{p95}}&long=${{long}}&frames=${{gaps.length}}`);
  }}
  requestAnimationFrame(frame);
}}, 500));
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
    query = None

    def route(self, handler, query):
        self.time = time.monotonic()
        self.query = query
        self.set()
        return (204, {}, b"")


def scroll(display, scrolled, argv):
    scrolled.clear()
    run = Run(display, argv)
    try:
        if not scrolled.wait(120):
            raise RuntimeError(f"no scroll report from {argv[0]}")
        return {key: float(value) for key, value in scrolled.query.items()}
    finally:
        run.end()


def has_render_node():
    try:
        return any(name.startswith("renderD") for name in os.listdir("/dev/dri"))
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--floors", action="store_true", help="the floor in both rendering modes")
    parser.add_argument("--scroll", type=float, default=0, help="seconds of scrolling a chat-like page")
    args = parser.parse_args()
    floor = os.path.join(args.build, "bench", "floor_webview")
    programs = {
        "corvanta": [os.path.join(args.build, "bench", "corvanta_startup")],
        "floor": [floor, "load", URL],
    }
    if args.floors:
        programs["floor-sw"] = [floor, "load", URL, "software"]
    loaded, scrolled = Loaded(), Loaded()
    page = {"html": PAGE}
    routes = {"/": lambda h, q: html(page["html"]), "/loaded": loaded.route, "/scrolled": scrolled.route}
    results = {name: [] for name in programs}
    frames = {name: [] for name in programs}
    with Display() as display, Server(PORT, routes):
        for i in range(args.runs):
            # Rotate who goes first, so that none always follows another's leftovers.
            names = list(programs)
            order = names[i % len(names):] + names[:i % len(names)]
            if i % 2:
                order.reverse()
            for name in order:
                startup, memory, parts = measure(display, loaded, programs[name], args.settle)
                results[name].append((startup, memory))
                detail = ", ".join(f"{part} {kib / 1024:.1f}" for part, kib in sorted(parts.items()))
                print(f"run {i + 1:2} {name:8} start-up {startup * 1000:7.1f} ms  "
                      f"PSS {memory / 1024:7.1f} MiB ({detail})", flush=True)
        if args.scroll:
            page["html"] = chat_page(args.scroll)
            for i in range(args.runs):
                for name in (list(programs) if i % 2 == 0 else list(reversed(programs))):
                    report = scroll(display, scrolled, programs[name])
                    frames[name].append(report)
                    print(f"scroll {i + 1:2} {name:8} {report['fps']:5.1f} frames/s  p95 {report['p95']:5.1f} ms  "
                          f"{int(report['long'])} of {int(report['frames'])} frames over 25 ms", flush=True)

    medians = {name: (statistics.median(s for s, _ in r), statistics.median(m for _, m in r))
               for name, r in results.items()}
    print(f"\n{args.runs} interleaved runs; load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    for name, (startup, memory) in medians.items():
        print(f"median {name:8} start-up {startup * 1000:7.1f} ms  PSS {memory / 1024:7.1f} MiB")
    for name, reports in frames.items():
        if reports:
            print(f"median {name:8} scrolling {statistics.median(r['fps'] for r in reports):5.1f} frames/s  "
                  f"p95 frame {statistics.median(r['p95'] for r in reports):5.1f} ms")
    base = medians["floor"]
    ratios = {}
    for name, (startup, memory) in medians.items():
        if name != "floor":
            ratios[name] = (startup / base[0], memory / base[1])
            print(f"ratio {name}/floor: start-up {ratios[name][0]:.3f}  memory {ratios[name][1]:.3f}")
    # Without a GPU the shell renders without accelerated compositing and must come in well under the floor;
    # on any machine it must never be more than a little above it.
    goal = (1.05, 1.05) if has_render_node() else (0.95, 0.85)
    startup_ratio, memory_ratio = ratios["corvanta"]
    print(f"goal corvanta/floor: start-up <= {goal[0]}  memory <= {goal[1]}")
    return 0 if startup_ratio <= goal[0] and memory_ratio <= goal[1] else 1


if __name__ == "__main__":
    sys.exit(main())
