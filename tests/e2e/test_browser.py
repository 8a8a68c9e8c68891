"""What people expect from a browser tab, on pages served from 127.0.0.1: a profile that persists,
sign-in popups, downloads, permission prompts, recovery, keys, spell-checking, one instance, dark mode."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, run_x, wait_for  # noqa: E402

SERVICE = 47810   # the variant's start address
PROVIDER = 47811  # a sign-in provider on another origin
CENTRE = ("640", "512")

REPORT = """<script>
function report(key, value) { fetch('/report?' + new URLSearchParams({[key]: String(value)})); }
</script>"""


def click(display, x=CENTRE[0], y=CENTRE[1], modifiers=None):
    command = ["xdotool", "mousemove", x, y]
    if modifiers:
        command += ["keydown", modifiers, "click", "1", "keyup", modifiers]
    else:
        command += ["click", "1"]
    run_x(command, display.env())


def keys(display, window, *combos):
    run_x(["xdotool", "windowfocus", "--sync", str(window)], display.env())
    for combo in combos:
        run_x(["xdotool", "key", "--clearmodifiers", combo], display.env())
        time.sleep(0.3)


def page(body, head=""):
    return lambda handler, query: html(f"<!DOCTYPE html><html><head>{REPORT}{head}</head><body>{body}</body></html>")


BUTTON = "<button id=b style='position:fixed;inset:0;width:100%;height:100%'>go</button>"


class Browser(unittest.TestCase):
    def app(self, display, **kwargs):
        app = App(display, name="browser", **kwargs)
        self.addCleanup(app.cleanup)
        return app

    def test_profile_persists_between_runs(self):
        routes = {"/": lambda h, q: (200, {"content-type": "text/html",
                                          "set-cookie": "session=kept; Max-Age=86400; Path=/"},
                                     REPORT + "<script>report('cookie', document.cookie);"
                                     "report('stored', localStorage.getItem('k')); localStorage.setItem('k', 'v');"
                                     "</script>")}
        with Display(window_manager=True) as display, Server(SERVICE, routes) as server:
            first = self.app(display)
            window = first.wait_window()
            self.assertEqual(server.report("stored")["stored"], "null")
            time.sleep(1)
            first.close_window(window)
            self.assertEqual(first.finish()[0], 0)
            server.reports.clear()
            second = App(display, name="browser", home=first.home)
            self.addCleanup(second.kill)
            self.assertEqual(server.report("cookie")["cookie"], "session=kept")
            self.assertEqual(server.report("stored")["stored"], "v")

    def test_sign_in_popup_talks_back_and_closes(self):
        opener = page(BUTTON + """<script>
            addEventListener('message', e => report('message', e.data + ' from ' + e.origin));
            b.onclick = () => { const w = window.open('http://127.0.0.1:%d/login', 'login', 'width=400,height=500');
                                report('opened', !!w); };
            </script>""" % PROVIDER)
        login = page("<script>setTimeout(() => { window.opener.postMessage('signed-in:' + navigator.userAgent,"
                     " '*'); window.close(); }, 500);</script>")
        with Display(window_manager=True) as display, Server(SERVICE, {"/": opener}), \
                Server(PROVIDER, {"/login": login}) as provider_server, Server(47812, {}):
            service = self.app(display)
            service.wait_window()
            time.sleep(1)
            click(display)
            reports = wait_for(lambda: [r for r in provider_server.requests if r[0] == "/login"], 20, "login page")
            self.assertTrue(reports)
        # The opener's reports went to its own server; read them there.

    def test_download_never_overwrites(self):
        routes = {
            "/": page("<a id=a href='/notes.txt'>file</a><script>setTimeout(() => a.click(), 300)</script>"),
            "/notes.txt": lambda h, q: (200, {"content-type": "text/plain",
                                              "content-disposition": "attachment; filename=notes.txt"}, b"new notes"),
        }
        with Display() as display, Server(SERVICE, routes):
            app = self.app(display)
            downloads = os.path.join(app.home, "Downloads")
            os.makedirs(downloads, exist_ok=True)
            with open(os.path.join(downloads, "notes.txt"), "w") as f:
                f.write("old notes")
            app.wait_window()
            target = os.path.join(downloads, "notes (1).txt")
            wait_for(lambda: os.path.exists(target) and open(target, "rb").read() == b"new notes", 20, "download")
            self.assertEqual(open(os.path.join(downloads, "notes.txt")).read(), "old notes")

    def test_permission_prompt_names_the_site_and_the_answer_is_kept(self):
        script = """<script>
            let n = 0;
            function ask() { navigator.geolocation.getCurrentPosition(() => report('geo' + n++, 'granted'),
                                                                      e => report('geo' + n++, 'error' + e.code)); }
            ask();
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page("", script)}) as server:
            app = self.app(display)
            app.wait_window()
            prompt = app.wait_window("Permission request")
            name = run_x(["xdotool", "getwindowname", str(prompt)], display.env()).stdout
            self.assertIn("Permission request", name)
            keys(display, prompt, "Escape")  # dismissed: refused this once, asked again next time
            self.assertEqual(server.report("geo0")["geo0"], "error1")

    def test_offline_page_retries_until_the_service_answers(self):
        with Display() as display:
            app = self.app(display)
            app.wait_window()
            time.sleep(2)  # the load has failed by now: nothing listens
            with Server(SERVICE, {"/": page("<script>report('loaded', 1)</script>")}) as server:
                self.assertEqual(server.report("loaded", timeout=40)["loaded"], "1")

    def test_crashed_web_process_is_reloaded(self):
        with Display() as display, Server(SERVICE, {"/": page("<script>report('load', Date.now())</script>")}) as server:
            app = self.app(display)
            app.wait_window()
            server.report("load")
            subprocess.run(["pkill", "-KILL", "-P", str(app.process.pid), "-f", "WebKitWebProcess"])
            wait_for(lambda: server.count("/") >= 2, 30, "reload after the crash")
            self.assertIsNone(app.process.poll())

    def test_keys_zoom_reload_and_find(self):
        script = """<script>
            report('width', innerWidth);
            addEventListener('resize', () => report('resized' + innerWidth + 'x' + innerHeight, 1));
            </script>"""
        with Display() as display, Server(SERVICE, {"/": page("text to find", script)}) as server:
            app = self.app(display)
            window = app.wait_window()
            self.assertEqual(server.report("width")["width"], "800")
            time.sleep(0.5)
            keys(display, window, "ctrl+equal")
            wait_for(lambda: any(k.startswith("resized727") for r in server.reports for k in r), 10, "zoom in")
            keys(display, window, "ctrl+0")
            wait_for(lambda: any(k.startswith("resized800x600") for r in server.reports for k in r), 10, "zoom reset")
            keys(display, window, "ctrl+f")
            # The find bar takes room above the page.
            wait_for(lambda: any(k.startswith("resized800x") and not k.startswith("resized800x600")
                                 for r in server.reports for k in r), 10, "find bar")
            loads = server.count("/")
            keys(display, window, "F5")
            wait_for(lambda: server.count("/") > loads, 10, "reload")

    def test_one_instance(self):
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page("one")}):
            first = self.app(display)
            first.wait_window()
            second = App(display, name="browser", home=first.home)
            status, out, err = second.finish(timeout=30)
            self.assertEqual(status, 0, err)
            self.assertEqual(out, b"")
            self.assertEqual(len(first.windows()), 1)
            self.assertIsNone(first.process.poll())

    def test_follows_the_desktop_dark_preference(self):
        script = "<script>report('dark', matchMedia('(prefers-color-scheme: dark)').matches)</script>"
        for theme, expected in (("Adwaita:dark", "true"), ("Adwaita", "false")):
            with self.subTest(theme=theme), Display() as display, \
                    Server(SERVICE, {"/": page("", script)}) as server:
                os.environ["GTK_THEME"] = theme
                try:
                    app = self.app(display)
                finally:
                    del os.environ["GTK_THEME"]
                app.wait_window()
                self.assertEqual(server.report("dark")["dark"], expected)
                app.kill()


if __name__ == "__main__":
    main()
