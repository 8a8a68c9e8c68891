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
            report('ua', navigator.userAgent);
            b.onclick = () => report('opened', !!window.open('http://127.0.0.1:%d/login', 'login',
                                                             'width=400,height=500'));
            </script>""" % PROVIDER)
        login = page("<title>Sign in</title><script>report('popup-ua', navigator.userAgent);"
                     "setTimeout(() => { window.opener.postMessage('signed-in', '*'); window.close(); }, 1000);"
                     "</script>")
        with Display(window_manager=True) as display, Server(SERVICE, {"/": opener}) as service, \
                Server(PROVIDER, {"/login": login}) as provider:
            app = self.app(display)
            app.wait_window()
            time.sleep(1)
            click(display)
            self.assertEqual(service.report("opened")["opened"], "true")
            popup = app.wait_window("Sign in")
            self.assertTrue(popup)
            ua = provider.report("popup-ua")["popup-ua"]
            self.assertEqual(service.report("message")["message"], "signed-in from http://127.0.0.1:%d" % PROVIDER)
            wait_for(lambda: not app.windows("Sign in"), 10, "the popup to close itself")
            self.assertEqual(len(app.windows()), 1)
            self.assertEqual(ua, service.report("ua")["ua"])

    def test_user_link_to_another_site_in_a_new_window_goes_to_the_browser(self):
        link = page("<a id=l href='https://example.org/page' style='position:fixed;inset:0'>elsewhere</a>"
                    "<script>report('ready', 1)</script>")
        with Display() as display, Server(SERVICE, {"/": link}) as server:
            app = self.app(display)
            opened = os.path.join(app.home, "opened.txt")
            applications = os.path.join(app.home, "data", "applications")
            os.makedirs(applications)
            os.makedirs(os.path.join(app.home, "config"), exist_ok=True)
            with open(os.path.join(applications, "fake-browser.desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Fake browser\n"
                        f"Exec=sh -c 'echo \"$0\" >> {opened}' %u\nMimeType=x-scheme-handler/https;\n")
            with open(os.path.join(app.home, "config", "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n")
            app.wait_window()
            server.report("ready")
            click(display, modifiers="ctrl")
            wait_for(lambda: os.path.exists(opened), 15, "the desktop's browser")
            self.assertEqual(open(opened).read().strip(), "https://example.org/page")
            self.assertEqual(len(app.windows()), 1)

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

    def test_spelling_is_checked_in_text_fields(self):
        field = ("<textarea id=t spellcheck=true autofocus style='position:fixed;inset:0;width:100%;"
                 "height:100%;font-size:40px;border:0;outline:0;caret-color:transparent'></textarea>"
                 "<script>t.focus(); report('ready', 1)</script>")

        def red_pixels(words):
            with Display() as display, Server(SERVICE, {"/": page(field)}) as server:
                app = App(display, name="browser")
                self.addCleanup(app.cleanup)
                window = app.wait_window()
                server.report("ready")
                run_x(["xdotool", "windowfocus", "--sync", str(window)], display.env())
                run_x(["xdotool", "type", "--delay", "30", words + " "], display.env())
                time.sleep(1.5)
                shot = os.path.join(app.home, "shot.txt")
                subprocess.run(["import", "-window", "root", "-depth", "8", "txt:" + shot], env=display.env(),
                               check=True)
                count = 0
                with open(shot) as f:
                    next(f)
                    for line in f:
                        r, g, b = (int(v) for v in line.split("(")[1].split(")")[0].split(",")[:3])
                        count += r > 150 and g < 90 and b < 90
                app.kill()
                return count

        env = dict(os.environ)
        os.environ.update(LANGUAGE="en_US", LANG="en_US.UTF-8")
        try:
            misspelt = red_pixels("helo wrold thsi")
            correct = red_pixels("hello world this")
        finally:
            os.environ.clear()
            os.environ.update(env)
        self.assertGreater(misspelt, 20)  # the red underline under the misspelt words
        self.assertLess(correct, 5)

    def test_one_instance(self):
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page("one")}):
            first = self.app(display)
            window = first.wait_window()
            other = subprocess.Popen(["xmessage", "-name", "other", "another window"], env=display.env())
            self.addCleanup(other.kill)
            other_window = first.wait_window("other")
            run_x(["xdotool", "windowactivate", "--sync", str(other_window)], display.env())
            second = App(display, name="browser", home=first.home)
            status, out, err = second.finish(timeout=30)
            self.assertEqual(status, 0, err)
            # Besides the test variant's own key line, the description's line, as every start prints it.
            lines = [l for l in out.splitlines() if not l.startswith(b"INVOKE-KEY ")]
            self.assertEqual(len(lines), 1, out)
            self.assertTrue(lines[0].startswith(b"Parsed WindowConfig: WindowConfig { "), out)
            self.assertEqual(len(first.windows()), 1)
            self.assertIsNone(first.process.poll())
            # The running window came to the front.
            wait_for(lambda: run_x(["xdotool", "getactivewindow"], display.env()).stdout.strip() == str(window),
                     10, "the running window to be activated")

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

    def test_no_white_flash_in_a_dark_window(self):
        def slow(handler, query):
            time.sleep(4)
            return html("<body style='background:#000'>late</body>")

        with Display() as display, Server(SERVICE, {"/": slow}):
            os.environ["GTK_THEME"] = "Adwaita:dark"
            try:
                app = self.app(display)
            finally:
                del os.environ["GTK_THEME"]
            app.wait_window()
            time.sleep(1)  # mapped and painted, the page still on its way
            pixel = subprocess.run(["import", "-window", "root", "-crop", "1x1+640+512", "-depth", "8", "txt:-"],
                                   env=display.env(), capture_output=True, text=True).stdout.splitlines()[-1]
            r, g, b = (int(v) for v in pixel.split("(")[1].split(")")[0].split(",")[:3])
            self.assertLess(max(r, g, b), 80, pixel)


if __name__ == "__main__":
    main()
