"""Round trips per second from a page to native code and back: getAppName through the bridge from the local
page of corvanta_local, against floor_webview's roundtrip mode (a message the native side answers at once by
running a script). Each call is awaited before the next; the page times the loop with performance.now().
Runs alternate between the two under one Xvfb. The local page is an application of its own that keeps
rendering while it idles; the loop empties it first, so that both loops run beside an empty document.
Both loops start after the same quiet second: right after a page has loaded, the machine is still busy
with the load, its CPUs do not idle between the steps of a round trip, and round trips run up to twice
as fast for the first thousand or so calls.

    python3 bench/roundtrip.py [--build build/default] [--runs 5] [--calls 2000] [--cpu N]

--cpu N runs both programs, with every process they start, on CPU N alone. A round trip is then bounded
by the work done on the way rather than by how long an idle CPU takes to wake up, which on a virtual
machine varies from run to run far more than the work does.
"""

import argparse
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Display, Server, html  # noqa: E402

PORT = 47851  # serves the floor's page
WARM_UP = 200

CORVANTA_LOOP = """(async () => {
  document.documentElement.replaceChildren();
  await new Promise(resolve => setTimeout(resolve, %(quiet)d));
  const call = () => window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'App', message: {cmd: 'getAppName'}});
  for (let i = 0; i < %(warm)d; i++) await call();
  let last;
  const start = performance.now();
  for (let i = 0; i < %(calls)d; i++) last = await call();
  const ms = performance.now() - start;
  return {calls: %(calls)d, ms, rate: %(calls)d * 1000 / ms, last};
})()"""

FLOOR_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
const pending = new Map();
let next = 0;
window.__floorAnswer = (id, value) => { const resolve = pending.get(id); pending.delete(id); resolve(value); };
const call = () => new Promise(resolve => {
  const id = ++next;
  pending.set(id, resolve);
  window.webkit.messageHandlers.floor.postMessage(id);
});
addEventListener('load', async () => {
  await new Promise(resolve => setTimeout(resolve, %(quiet)d));
  for (let i = 0; i < %(warm)d; i++) await call();
  let last;
  const start = performance.now();
  for (let i = 0; i < %(calls)d; i++) last = await call();
  const ms = performance.now() - start;
  window.webkit.messageHandlers.floor.postMessage(JSON.stringify({calls: %(calls)d, ms, rate: %(calls)d * 1000 / ms, last}));
});
</script></body></html>"""


def run(display, argv, prefix, extra_env):
    """Runs a program until it prints a line starting with prefix; returns the JSON after it."""
    home = tempfile.mkdtemp(prefix="corvanta-bench-")
    env = display.env(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                      XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=home, NO_AT_BRIDGE="1",
                      **extra_env)
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        buffer = b""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            if select.select([process.stdout], [], [], 1)[0]:
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                buffer += chunk
                for line in buffer.decode(errors="replace").splitlines():
                    if line.startswith(prefix):
                        return json.loads(line[len(prefix):])
        raise RuntimeError(f"{' '.join(argv)} gave no result; output: {buffer[-500:]!r}")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "default"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--cpu", type=int, help="run both programs on this CPU alone")
    args = parser.parse_args()
    pin = [] if args.cpu is None else ["taskset", "-c", str(args.cpu)]
    numbers = {"warm": WARM_UP, "calls": args.calls, "quiet": 1000}
    corvanta = (pin + [os.path.join(args.build, "tests", "e2e", "corvanta_local")], "PROBE ",
                {"CORVANTA_TEST_PROBE": CORVANTA_LOOP % numbers})
    floor = (pin + [os.path.join(args.build, "bench", "floor_webview"), "roundtrip", f"http://127.0.0.1:{PORT}/"],
             "RESULT ", {})
    programs = {"corvanta": corvanta, "floor": floor}
    rates = {name: [] for name in programs}
    page = FLOOR_PAGE % numbers
    with Display() as display, Server(PORT, {"/": lambda h, q: html(page)}):
        for i in range(args.runs):
            order = list(programs) if i % 2 == 0 else list(reversed(programs))
            for name in order:
                result = run(display, *programs[name])
                if "rate" not in result:
                    raise RuntimeError(f"{name}: {result!r}")
                rates[name].append(result["rate"])
                print(f"run {i + 1:2} {name:8} {result['rate']:8.0f} round trips/s  "
                      f"({result['calls']} in {result['ms']:.0f} ms, answer {result['last']!r})", flush=True)
    medians = {name: statistics.median(r) for name, r in rates.items()}
    print()
    for name, rate in medians.items():
        print(f"median {name:8} {rate:8.0f} round trips/s")
    ratio = medians["corvanta"] / medians["floor"]
    print(f"ratio corvanta/floor: {ratio:.3f}  (goal: >= 0.80)")
    return 0 if ratio >= 0.8 else 1


if __name__ == "__main__":
    sys.exit(main())
