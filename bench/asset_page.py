"""A page reading a 256 MiB file by 1024000-byte ranges (the asset protocol's cap per range) in the real web
view: through the asset protocol, and from a static server on 127.0.0.1, in turns, in the same web view.
Goal: the asset protocol at least 0.8 of the server's rate.

The reader is a local page of the test variant corvanta_local: the asset protocol answers local documents
only, and the page's content-security policy lets it fetch its own origin only, so the reading script runs
in a script world of its own beside the page (CORVANTA_TEST_PROBE_WORLD), where the policy does not apply
and the requests are still the local document's.

    python3 bench/asset_page.py [--build build/ci] [--rounds 5]
"""

import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Display  # noqa: E402

IDENTIFIER = "io.corvanta.client"
SIZE = 256 * 1024 * 1024
STEP = 1024000
PORT = 47860

PROBE = """(async () => {
  const size = %(size)d, step = %(step)d, rounds = %(rounds)d;
  const urls = {asset: 'asset://localhost/' + encodeURIComponent(%(path)s), server: %(server)s};
  async function readAll(url) {
    const start = performance.now();
    let total = 0;
    for (let first = 0; first < size; first += step) {
      const last = Math.min(first + step, size) - 1;
      const response = await fetch(url, {headers: {Range: `bytes=${first}-${last}`}});
      if (response.status !== 206) throw new Error(url + ': ' + response.status);
      total += (await response.arrayBuffer()).byteLength;
    }
    if (total !== size) throw new Error(url + ': ' + total + ' bytes');
    return performance.now() - start;
  }
  await readAll(urls.server);  // both paths warm before anything is timed
  await readAll(urls.asset);
  const times = {asset: [], server: []};
  for (let i = 0; i < rounds; ++i)
    for (const kind of i %% 2 ? ['server', 'asset'] : ['asset', 'server']) times[kind].push(await readAll(urls[kind]));
  return times;
})()"""


def static_server(path):
    """Serves the file at /big.bin, single ranges included, to any origin, with sendfile."""
    size = os.path.getsize(path)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def cors(self):
            self.send_header("access-control-allow-origin", "*")
            self.send_header("access-control-allow-headers", "range")
            self.send_header("access-control-max-age", "600")

        def do_OPTIONS(self):
            self.send_response(204)
            self.cors()
            self.send_header("content-length", "0")
            self.end_headers()

        def do_GET(self):
            match = re.fullmatch(r"bytes=(\d+)-(\d+)", self.headers.get("range", ""))
            first, last = (int(match[1]), min(int(match[2]), size - 1)) if match else (0, size - 1)
            self.send_response(206 if match else 200)
            self.cors()
            self.send_header("content-type", "application/octet-stream")
            self.send_header("content-length", str(last - first + 1))
            if match:
                self.send_header("content-range", f"bytes {first}-{last}/{size}")
            self.end_headers()
            self.wfile.flush()
            with open(path, "rb") as f:
                offset, left = first, last - first + 1
                while left:
                    sent = os.sendfile(self.connection.fileno(), f.fileno(), offset, left)
                    offset, left = offset + sent, left - sent

    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "ci"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    home = tempfile.mkdtemp(prefix="corvanta-bench-")
    try:
        folder = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(folder)
        path = os.path.join(folder, "big.bin")
        block = bytes((i * 7 + i // 4096) & 0xFF for i in range(1 << 20))
        with open(path, "wb") as f:
            for _ in range(SIZE >> 20):
                f.write(block)
        server = static_server(path)
        probe = PROBE % {"size": SIZE, "step": STEP, "rounds": args.rounds, "path": json.dumps(path),
                         "server": json.dumps(f"http://127.0.0.1:{PORT}/big.bin")}
        with Display() as display:
            env = display.env(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                              XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                              XDG_RUNTIME_DIR=home, NO_AT_BRIDGE="1", CORVANTA_TEST_PROBE=probe,
                              CORVANTA_TEST_PROBE_WORLD="bench")
            process = subprocess.Popen([os.path.join(args.build, "tests", "e2e", "corvanta_local")], env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
            try:
                line = next((l for l in process.stdout if l.startswith("PROBE ")), "")
            finally:
                process.kill()
                process.wait()
        server.shutdown()
        result = json.loads(line[len("PROBE "):]) if line.startswith("PROBE {") else None
        if not result:
            print("the page failed:", line.strip())
            return 2
        mib = SIZE / (1 << 20)
        for kind in ("asset", "server"):
            print(f"{kind:6} " + "  ".join(f"{mib / (t / 1000):6.0f}" for t in result[kind]) + "  MiB/s")
        rates = {kind: mib / (statistics.median(result[kind]) / 1000) for kind in result}
        ratio = rates["asset"] / rates["server"]
        print(f"{args.rounds} interleaved rounds of {mib:.0f} MiB; load average "
              f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}")
        print(f"median asset {rates['asset']:.0f} MiB/s  server {rates['server']:.0f} MiB/s  "
              f"ratio {ratio:.3f}  (goal: >= 0.8)")
        return 0 if ratio >= 0.8 else 1
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
