"""Pages that are not local get nothing native: the asset protocol answers only documents of the local
origin, the web view's own profile is out of every scope's reach, calls are admitted by the document that
posted them, and a profile in the earlier layout moves without signing the user out."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, wait_for  # noqa: E402
from test_asset_protocol import png  # noqa: E402
from test_bridge import CALL, IDENTIFIER  # noqa: E402

ASSET_SERVICE = 47830    # the asset variant's start address
HOSTILE_SERVICE = 47871  # the hostile_remote variant's
FRAMES = 47880           # pages of another origin inside local pages, and remote pages local ones go to
LOCAL = "corvanta://localhost/index.html"

# Reads of every kind a page has, each reporting through report(key, verdict); frames report from inside,
# through an image beacon to 127.0.0.1, so a frame that never loads reports nothing. (A local page's policy
# lets it frame only its own origin, so only remote pages try frames.)
READS = r"""
const at = p => 'asset://localhost/' + encodeURIComponent(p);
async function readAll(files, report, frames) {
  const jobs = [];
  for (const [name, path] of Object.entries(files)) {
    jobs.push(fetch(at(path)).then(async r => report('fetch ' + name, r.status + ' ' + (await r.text()).slice(0, 40)),
      async e => report('fetch ' + name, 'failed, ' + (await fetch(at(path), {mode: 'no-cors'}).then(
        () => 'answered', () => 'unanswered')))));
    jobs.push(new Promise(resolve => {
      const img = new Image();
      img.onload = () => resolve(report('image ' + name, 'loaded ' + img.naturalWidth + 'x' + img.naturalHeight));
      img.onerror = () => resolve(report('image ' + name, 'error'));
      img.src = at(path);
    }));
    if (frames) {
      const frame = document.createElement('iframe');
      frame.src = at(path);
      document.body.appendChild(frame);
    }
  }
  await Promise.all(jobs);
}
"""


def frame_page(name, beacon_port):
    """An HTML file that, shown in a frame, says so through an image beacon."""
    return (f"<!DOCTYPE html><p>{name}</p><img src='http://127.0.0.1:{beacon_port}/report?frame={name}'>")


class Files:
    """The files a page might read: the profile's cookie database, a Downloads file, application data files."""

    def __init__(self, home, beacon_port):
        self.home = home
        self.app_data = os.path.join(home, "data", IDENTIFIER)
        self.profile = os.path.join(home, ".local", "state", IDENTIFIER)
        downloads = os.path.join(home, "Downloads")
        os.makedirs(os.path.join(self.app_data, "assets"))
        os.makedirs(downloads)
        self.paths = {"cookies": os.path.join(self.profile, "cookies.sqlite"),
                      "downloads": os.path.join(downloads, "downloaded.html"),
                      "appdata": os.path.join(self.app_data, "notes.html"),
                      "picture": os.path.join(self.app_data, "assets", "red.png")}
        for name in ("downloads", "appdata"):
            with open(self.paths[name], "w") as f:
                f.write(frame_page(name, beacon_port))
        with open(self.paths["picture"], "wb") as f:
            f.write(png(3, 2))


def temporary_home(test):
    home = tempfile.mkdtemp(prefix="corvanta-e2e-")
    test.addCleanup(shutil.rmtree, home, True)
    return home


def start(display, name, probe, home, **env):
    os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + CALL + probe + "})()"
    os.environ.update(env)
    try:
        return App(display, name=name, home=home)
    finally:
        del os.environ["CORVANTA_TEST_PROBE"]
        for key in env:
            del os.environ[key]


def probes(app, count, timeout=60):
    lines = wait_for(lambda: (lambda found: found if len(found) >= count else None)(
        [l for l in app.stdout_lines() if l.startswith("PROBE ")]), timeout, "probe")
    return [json.loads(l[len("PROBE "):]) if not l.startswith("PROBE error: ") else l for l in lines[:count]]


class AssetProtocol(unittest.TestCase):
    def test_a_page_that_is_not_local_reads_nothing(self):
        home = temporary_home(self)
        files = Files(home, ASSET_SERVICE)
        page = ("<!DOCTYPE html><html><body><script>" + READS + """
            const report = (key, value) => fetch('/report?' + new URLSearchParams({[key]: value}));
            readAll(%s, report, true).then(() => setTimeout(() => report('done', 'yes'), 2000));
            </script></body></html>""" % json.dumps(files.paths))
        with Display() as display, Server(ASSET_SERVICE, {"/": lambda h, q: html(page)}) as server:
            app = App(display, name="asset", home=home)
            self.addCleanup(app.cleanup)
            server.report("done", timeout=60)
            self.assertTrue(os.path.exists(files.paths["cookies"]), "the profile lies in the state folder")
            for name in files.paths:
                # Refusals are 403 without an allowed origin: the read fails, yet the request was answered.
                self.assertEqual(server.report("fetch " + name)["fetch " + name], "failed, answered", name)
                self.assertEqual(server.report("image " + name)["image " + name], "error", name)
            with server.lock:
                self.assertEqual([r for r in server.reports if "frame" in r], [])

    def test_a_local_page_reads_the_scope_but_never_the_profile(self):
        home = temporary_home(self)
        files = Files(home, FRAMES)
        profile_file = files.paths["cookies"]
        # The local page's policy lets it fetch only its own origin; the reads run beside the page, in a script
        # world of the test's, where the requests are still the local document's.
        probe = READS + """
            const seen = {};
            await readAll(%s, (key, value) => { seen[key] = value; });
            await new Promise(resolve => setTimeout(resolve, 2500));  // the drop below comes 1.5 s after load
            const afterDrop = {};
            await readAll({cookies: %s}, (key, value) => { afterDrop[key] = value; });
            return {seen, afterDrop};""" % (json.dumps(files.paths), json.dumps(profile_file))
        # A drop of the profile's folder and its cookie database adds nothing that reaches them.
        drop = "\n".join([files.profile, profile_file])
        with Display() as display:
            app = start(display, "local", probe, home, CORVANTA_TEST_PROBE_WORLD="probe", CORVANTA_TEST_DROP=drop)
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
        seen = result["seen"]
        self.assertEqual(seen["fetch appdata"], "200 " + frame_page("appdata", FRAMES)[:40])
        self.assertEqual(seen["fetch downloads"], "200 " + frame_page("downloads", FRAMES)[:40])
        self.assertEqual(seen["image picture"], "loaded 3x2")
        self.assertEqual(seen["fetch cookies"], "failed, answered")
        self.assertEqual(result["afterDrop"]["fetch cookies"], "failed, answered")

    def test_the_file_commands_never_reach_the_profile(self):
        home = temporary_home(self)
        files = Files(home, FRAMES)
        profile_file = files.paths["cookies"]
        planted = os.path.join(files.profile, "planted.txt")
        probe = """
            await new Promise(resolve => setTimeout(resolve, 2500));  // after the drop
            const fs = (cmd, args) => call('Fs', Object.assign({cmd}, args));
            return {read: await fs('readFile', {path: %s}), write: await fs('writeFile', {path: %s, contents: [1]}),
                    list: await fs('readDir', {path: %s}), notes: await fs('readTextFile', {path: %s})};""" % (
            json.dumps(profile_file), json.dumps(planted), json.dumps(files.profile),
            json.dumps(files.paths["appdata"]))
        with Display() as display:
            app = start(display, "local", probe, home, CORVANTA_TEST_DROP="\n".join([files.profile, profile_file]))
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
        refusal = "path not allowed on the configured scope: "
        self.assertEqual(result["read"], {"err": refusal + profile_file})
        self.assertEqual(result["write"], {"err": refusal + planted})
        self.assertEqual(result["list"], {"err": refusal + files.profile})
        self.assertFalse(os.path.exists(planted))
        self.assertEqual(result["notes"], {"ok": frame_page("appdata", FRAMES)})

    # The local page's policy keeps such a frame from loading at all; were it loaded, its requests would name
    # its own origin and be refused.
    def test_a_frame_of_another_origin_in_a_local_page_reads_nothing(self):
        home = temporary_home(self)
        files = Files(home, FRAMES)
        inner = ("<!DOCTYPE html><script>" + READS + """
            const report = (key, value) => fetch('/report?' + new URLSearchParams({[key]: value}));
            readAll(%s, report, true).then(() => report('done', 'yes'));
            </script>""" % json.dumps({"appdata": files.paths["appdata"], "picture": files.paths["picture"]}))
        probe = """
            const frame = document.createElement('iframe');
            frame.src = 'http://127.0.0.1:%d/inner';
            document.body.appendChild(frame);
            await new Promise(resolve => setTimeout(resolve, 3000));
            return 'framed';""" % FRAMES
        with Display() as display, Server(FRAMES, {"/inner": lambda h, q: html(inner)}) as server:
            app = start(display, "local", probe, home)
            self.addCleanup(app.cleanup)
            self.assertEqual(probes(app, 1), ["framed"])
            with server.lock:
                read = [r for r in server.reports if any(k.startswith(("image ", "frame")) for k in r)
                        or any(v.startswith("200") for v in r.values())]
            self.assertEqual(read, [])


class Admission(unittest.TestCase):
    WAYS = {
        "href": "<script>leave = () => { location.href = LOCAL; };</script>",
        "assign": "<script>leave = () => location.assign(LOCAL);</script>",
        "replace": "<script>leave = () => location.replace(LOCAL);</script>",
        "form": "<form method=get></form><script>leave = () => { const f = document.forms[0]; f.action = LOCAL;"
                " f.submit(); };</script>",
        "meta": "<meta http-equiv=refresh content='0;url=%s'><script>leave = () => {};</script>" % LOCAL,
        "link": "<a></a><script>leave = () => { const a = document.querySelector('a'); a.href = LOCAL;"
                " a.click(); };</script>",
        # The local page that sent us here is the entry before this one.
        "history": "<script>leave = () => history.back();</script>",
    }

    def test_calls_of_a_remote_page_leaving_for_a_local_one_are_refused(self):
        # The local page sends the window to a remote page, which posts calls that would write a file, without
        # a pause, while it leaves for the local page one way or another. The engine may refuse the way (then
        # the remote page goes on to the next way after a while); either way nothing is written, and the
        # local page that does load has its calls admitted.
        home = temporary_home(self)
        data = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(data)
        race = os.path.join(data, "race.txt")
        ways = list(self.WAYS)
        served = []

        def page(handler, query):
            way = ways[len(served)] if len(served) < len(ways) else "done"
            served.append(way)
            if way == "done":
                return html("<p>done</p>")
            return html("<!DOCTYPE html><html><head>%s<script>const LOCAL = %s; let leave;</script></head><body>"
                        "<script>const write = () => window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'Fs',"
                        " message: {cmd: 'writeFile', path: %s, contents: [1]}}).catch(() => {});"
                        "const flood = () => { for (let i = 0; i < 20; i++) write(); setTimeout(flood, 0); };"
                        "flood(); setTimeout(() => leave(), 50);"
                        "setTimeout(() => { fetch('/report?stayed=' + %s).then(() => { location.href = '/'; }); }, 2000);"
                        "</script></body></html>"
                        % (self.WAYS[way], json.dumps(LOCAL), json.dumps(race), json.dumps(way)))

        probe = """
            if (location.protocol !== 'corvanta:') return {where: 'remote'};
            await new Promise(resolve => setTimeout(resolve, 500));  // calls of the left page still arriving
            const seen = {where: 'local', written: await call('Fs', {cmd: 'exists', path: %s}),
                          name: await call('App', {cmd: 'getAppName'})};
            setTimeout(() => { location.href = 'http://127.0.0.1:%d/'; }, 0);
            return seen;""" % (json.dumps(race), FRAMES)
        with Display() as display, Server(FRAMES, {"/": page}) as server:
            app = start(display, "local", probe, home)
            self.addCleanup(app.cleanup)
            wait_for(lambda: "done" in served, 120, "every way of leaving")
            time.sleep(1)
            with server.lock:
                stayed = [r["stayed"] for r in server.reports if "stayed" in r]
            arrivals = [p for p in probes(app, 1) and [json.loads(l[len("PROBE "):]) for l in app.stdout_lines()
                                                        if l.startswith("PROBE {")] if p["where"] == "local"]
        self.assertFalse(os.path.exists(race))
        # The first arrival is the start; each way that the engine let through adds one.
        self.assertEqual(len(arrivals), 1 + len(ways) - len(stayed), (served, stayed))
        for arrival in arrivals:
            self.assertEqual(arrival, {"where": "local", "written": {"ok": False}, "name": {"ok": "Corvanta"}})
        print("ways the engine refused:", stayed, file=sys.stderr)

class LinkedHome(unittest.TestCase):
    def test_a_home_reached_through_a_link_is_in_scope_by_both_spellings(self):
        # As on systems whose /home links to /var/home: the folders the program is told are the link's.
        root = temporary_home(self)
        real = os.path.join(root, "var", "ann[1]")
        link = os.path.join(root, "home")
        app_data = os.path.join(real, "data", IDENTIFIER)
        os.makedirs(app_data)
        os.makedirs(os.path.join(real, "Downloads"))
        os.symlink(real, link)
        with open(os.path.join(real, "Downloads", "d.txt"), "w") as f:
            f.write("downloaded")
        spellings = [os.path.join(home, "data", IDENTIFIER) for home in (link, real)]
        probe = """
            const fs = (cmd, args) => call('Fs', Object.assign({cmd}, args));
            const seen = [];
            for (const [data, downloads] of %s) {
              seen.push([await fs('writeFile', {path: data + '/w.txt', contents: [104, 105]}),
                         await fs('readTextFile', {path: data + '/w.txt'}),
                         await fs('readTextFile', {path: downloads + '/d.txt'})]);
            }
            return seen;""" % json.dumps([[data, os.path.join(os.path.dirname(os.path.dirname(data)), "Downloads")]
                                          for data in spellings])
        with Display() as display:
            app = start(display, "local", probe, link)
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
        self.assertEqual(result, [[{"ok": None}, {"ok": "hi"}, {"ok": "downloaded"}]] * 2)


class Profile(unittest.TestCase):
    def test_a_profile_in_the_earlier_layout_moves_and_keeps_the_user_signed_in(self):
        home = temporary_home(self)
        old_place = os.path.join(home, "data", IDENTIFIER)
        new_place = os.path.join(home, ".local", "state", IDENTIFIER)
        page = ("<!DOCTYPE html><script>const seen = document.cookie;"
                "if (!seen) document.cookie = 'session=signed-in; max-age=86400';"
                "fetch('/report?' + new URLSearchParams({cookie: seen || 'none'}));</script>")
        with Display() as display:
            for run in ("first", "after the move back"):
                with Server(ASSET_SERVICE, {"/": lambda h, q: html(page)}) as server:
                    app = App(display, name="asset", home=home)
                    seen = server.report("cookie")["cookie"]
                    time.sleep(1)  # the cookie store writes behind
                    app.kill()
                if run == "first":
                    self.assertEqual(seen, "none")
                    # As an earlier version left it: the profile inside the application data folder.
                    os.makedirs(old_place, exist_ok=True)
                    for name in ("cookies.sqlite", "storage"):
                        shutil.move(os.path.join(new_place, name), os.path.join(old_place, name))
                    with open(os.path.join(old_place, "notes.txt"), "w") as f:
                        f.write("mine")
        self.assertEqual(seen, "session=signed-in")
        self.assertTrue(os.path.exists(os.path.join(new_place, "cookies.sqlite")))
        self.assertEqual(sorted(os.listdir(old_place)), ["notes.txt"])


if __name__ == "__main__":
    main()
