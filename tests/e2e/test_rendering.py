"""The rendering mode: a page looks the same without accelerated compositing as at the engine's default, and
on a machine without a GPU nothing rasterises GL in software unless the environment asks for it."""

import glob
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, run_x, wait_for  # noqa: E402

SERVICE = 47810  # the browser variant's start address

# What compositing changes if anything does: layers of their own (transforms, opacity, will-change, fixed
# position), shadows and gradients, canvas, SVG, images and text. It fits the window, so no scroll bar.
PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { margin: 0; font: 16px sans-serif; background: #fafafa; }
header { position: fixed; top: 0; left: 0; right: 0; height: 40px; background: #234; color: #fff;
         padding: 8px 16px; box-sizing: border-box; }
.card { position: absolute; border-radius: 14px; box-shadow: 0 4px 12px rgba(0, 0, 0, .35); padding: 12px; }
#a { left: 24px; top: 64px; width: 300px; height: 140px; background: linear-gradient(135deg, #fde68a, #f472b6); }
#b { left: 360px; top: 70px; width: 180px; height: 120px; background: #60a5fa; transform: rotate(8deg); }
#c { left: 580px; top: 64px; width: 160px; height: 160px; background: #10b981; opacity: .6; will-change: transform; }
#d { left: 24px; top: 240px; width: 720px; height: 120px; background: #fff; font-size: 20px; line-height: 1.4; }
canvas, svg, img { position: absolute; top: 400px; }
</style></head><body>
<header>Corvanta <b>bold</b> <i>italic</i></header>
<div class="card" id="a">Gradient, rounded, shadowed</div>
<div class="card" id="b">Turned by eight degrees</div>
<div class="card" id="c">A layer of its own at 60 %</div>
<div class="card" id="d">The quick brown fox jumps over the lazy dog. 0123456789 — äöü ß ø € “quotes”.
<code>for (auto&amp; x : xs) total += x;</code></div>
<canvas id="k" width="200" height="140" style="left: 24px"></canvas>
<svg width="200" height="140" style="left: 260px"><circle cx="70" cy="70" r="60" fill="#f59e0b"/>
<path d="M10 130 L190 10" stroke="#111" stroke-width="4"/><text x="100" y="120" font-size="18">SVG</text></svg>
<img style="left: 500px" width="160" height="120" src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'
 width='16' height='12'%3E%3Crect width='8' height='6' fill='%23e11d48'/%3E%3Crect x='8' y='6' width='8' height='6'
 fill='%232563eb'/%3E%3C/svg%3E">
<script>
const g = document.getElementById('k').getContext('2d');
g.fillStyle = '#7c3aed'; g.fillRect(10, 10, 120, 80);
g.strokeStyle = '#111'; g.lineWidth = 3; g.beginPath(); g.arc(130, 80, 50, 0, Math.PI * 1.5); g.stroke();
g.font = '20px sans-serif'; g.fillStyle = '#000'; g.fillText('Canvas', 60, 130);
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>
  setTimeout(() => fetch('/report?ready=1'), 300))));
</script></body></html>"""



def has_render_node():
    return bool(glob.glob("/dev/dri/renderD*"))


def descendants(pid):
    """Every process below pid (the web view's processes may sit below a sandbox's)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, queue = [], list(children.get(pid, []))
    while queue:
        found.append(queue.pop())
        queue.extend(children.get(found[-1], []))
    return found


def rasterises_gl(pid):
    """Whether pid or a process below it runs Mesa's software rasteriser (its threads are named llvmpipe-N,
    or softpipe's); the library is loaded either way, but only a GL context starts the threads."""
    for process in [pid] + descendants(pid):
        try:
            for task in os.listdir(f"/proc/{process}/task"):
                with open(f"/proc/{process}/task/{task}/comm") as f:
                    if f.read().startswith(("llvmpipe", "softpipe")):
                        return True
        except OSError:
            continue
    return False


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n<width> <height>\n<max>\n" then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[at + 1:]


class Rendering(unittest.TestCase):
    def render(self, mode):
        """The window's pixels with CORVANTA_RENDERING=mode (None: unset), and whether GL was rasterised."""
        saved = os.environ.get("CORVANTA_RENDERING")
        with Display() as display, Server(SERVICE, {"/": lambda h, q: html(PAGE)}) as server:
            if mode:
                os.environ["CORVANTA_RENDERING"] = mode
            else:
                os.environ.pop("CORVANTA_RENDERING", None)
            try:
                app = App(display, name="browser")
            finally:
                os.environ.pop("CORVANTA_RENDERING", None)
                if saved is not None:
                    os.environ["CORVANTA_RENDERING"] = saved
            self.addCleanup(app.cleanup)
            window = app.wait_window()
            server.report("ready", timeout=60)
            time.sleep(0.5)
            shot = os.path.join(app.home, "shot.ppm")
            run_x(["import", "-window", str(window), "-depth", "8", "ppm:" + shot], display.env())
            wait_for(lambda: os.path.exists(shot), 10, "screenshot")
            gl = rasterises_gl(app.process.pid)
            pixels = read_ppm(shot)
            app.kill()
            return pixels, gl

    def test_the_page_looks_the_same_in_both_modes(self):
        (width, height, software), _ = self.render("software")
        (width2, height2, accelerated), _ = self.render("accelerated")
        self.assertEqual((width, height), (width2, height2))
        # Rasterisers may round an edge's coverage differently; a missing shadow, layer or transform
        # changes thousands of pixels by far more.
        differing = sum(1 for i in range(0, len(software), 3)
                        if max(abs(software[i + c] - accelerated[i + c]) for c in range(3)) > 32)
        mean = sum(abs(a - b) for a, b in zip(software, accelerated)) / len(software)
        self.assertLess(differing, width * height * 0.005, f"{differing} pixels differ")
        self.assertLess(mean, 1.0)
        # Not a blank window: the page's colours are there.
        self.assertGreater(len({software[i:i + 3] for i in range(0, len(software), 3 * 97)}), 20)

    @unittest.skipIf(has_render_node(), "a GPU renders here: the engine's default is kept")
    def test_without_a_gpu_nothing_rasterises_gl(self):
        cases = [(None, False), ("software", False), ("accelerated", True)]
        for mode, mapped in cases:
            with self.subTest(mode=mode):
                _, gl = self.render(mode)
                self.assertEqual(gl, mapped)


if __name__ == "__main__":
    main()
