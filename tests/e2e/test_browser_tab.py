"""The service's page (served from 127.0.0.1) behaves as in a browser tab: new-window links, dialogs, print,
notifications, dropped and pasted files; a local page keeps the window's own drop."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, run_x, wait_for  # noqa: E402
from test_asset_protocol import png  # noqa: E402
from test_bridge import CALL  # noqa: E402

SERVICE = 47820
ORIGIN = f"http://127.0.0.1:{SERVICE}"
TITLE = "Corvanta Service"
STAND_INS = os.path.join(os.path.dirname(__file__), "stand_ins")
# The stand-ins need the system's python modules (dbus, gi), which another python may not see.
SYSTEM_PYTHON = "/usr/bin/python3"
REPORT = "<script>function report(k, v) { fetch('/report?' + new URLSearchParams({[k]: String(v)})); }</script>"


def page(body):
    return lambda handler, query: html(f"<!DOCTYPE html><html><head>{REPORT}</head><body>{body}</body></html>")


def key(display, window, *combos):
    run_x(["xdotool", "windowfocus", "--sync", str(window)], display.env())
    for combo in combos:
        run_x(["xdotool", "key", "--clearmodifiers", combo], display.env())


def drag_file(test, display, app, window, path):
    """A user's drag of path from another X client onto the middle of window (XDND)."""
    source = subprocess.Popen([SYSTEM_PYTHON, os.path.join(STAND_INS, "drag_source.py"), "10", "10", path],
                              env=display.env())
    test.addCleanup(source.wait)
    test.addCleanup(source.terminate)
    sx, sy, sw, sh = app.geometry(app.wait_window("Drag source"))
    x, y, width, height = app.geometry(window)
    target = (x + width // 2, y + height // 2)
    # Press on the source, move past the drag threshold, over the page, release. Each step gives the two
    # clients time to exchange their drag messages.
    steps = [("mousemove", sx + sw // 2, sy + sh // 2), ("mousedown", 1),
             ("mousemove", sx + sw // 2 + 20, sy + sh // 2 + 20),
             ("mousemove", (sx + target[0]) // 2, (sy + target[1]) // 2),
             ("mousemove", target[0] - 10, target[1] - 10), ("mousemove", *target), ("mouseup", 1)]
    for step in steps:
        run_x(["xdotool", *map(str, step)], display.env())
        time.sleep(0.3)


def click_centre(display, app, window):
    x, y, width, height = app.geometry(window)
    run_x(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], display.env())


def register_handler(home, scheme, name):
    """A stand-in desktop program for scheme: it appends its argument to a file, whose path it returns."""
    opened = os.path.join(home, name + ".txt")
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications, exist_ok=True)
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    with open(os.path.join(applications, name + ".desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName={name}\n"
                f"Exec=sh -c 'echo \"$0\" >> {opened}' %u\nMimeType=x-scheme-handler/{scheme};\n")
    with open(os.path.join(home, "config", "mimeapps.list"), "a") as f:
        if f.tell() == 0:
            f.write("[Default Applications]\n")
        f.write(f"x-scheme-handler/{scheme}={name}.desktop\n")
    return opened


class BrowserTab(unittest.TestCase):
    def start(self, display, home=None):
        # The app reads its handlers when it starts: they are registered in a home made first.
        app = App(display, name="service", home=home)
        self.addCleanup(app.cleanup)
        return app

    def home(self):
        home = tempfile.mkdtemp(prefix="corvanta-e2e-")
        self.addCleanup(shutil.rmtree, home, True)
        return home

    def image_on_clipboard(self, display, home, width, height):
        """A PNG of width x height held on the clipboard (as a screenshot tool leaves it) until the test ends."""
        image = os.path.join(home, "screenshot.png")
        with open(image, "wb") as f:
            f.write(png(width, height))
        clipboard = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", image],
                                     env=display.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(clipboard.wait)
        self.addCleanup(clipboard.terminate)
        wait_for(lambda: "image/png" in run_x(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                              display.env()).stdout, 10, "the image on the clipboard")
        return clipboard

    def test_new_window_links_go_where_a_browser_sends_them(self):
        rows = [
            ("other", "https://example.org/page?q=1#part"),
            ("same", f"{ORIGIN}/same"),
            ("mail", "mailto:ada@example.com?subject=Hi"),
        ]
        links = "".join(f"<a id={name} href='{href}' target=_blank style='position:fixed;left:0;right:0;"
                        f"top:{i * 25}%;height:25%'>{name}</a>" for i, (name, href) in enumerate(rows))
        # Without a target too: the page stays.
        links += "<a href='tel:+441234' style='position:fixed;left:0;right:0;top:75%;height:25%'>call</a>"
        routes = {"/": page(links + "<script>report('ready', 1)</script>"),
                  "/same": page("<title>Same site</title><script>report('same', location.href)</script>")}
        with Display(window_manager=True) as display, Server(SERVICE, routes) as server:
            home = self.home()
            browser = register_handler(home, "https", "stand-in-browser")
            mail = register_handler(home, "mailto", "stand-in-mail")
            phone = register_handler(home, "tel", "stand-in-phone")
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            server.report("ready")
            x, y, width, height = app.geometry(window)

            def click(row):
                run_x(["xdotool", "mousemove", str(x + width // 2), str(y + height * (2 * row + 1) // 8),
                       "click", "1"], display.env())

            click(0)
            wait_for(lambda: os.path.exists(browser), 15, "the stand-in browser")
            self.assertEqual(open(browser).read().strip(), "https://example.org/page?q=1#part")
            click(2)
            wait_for(lambda: os.path.exists(mail), 15, "the stand-in mail program")
            self.assertEqual(open(mail).read().strip(), "mailto:ada@example.com?subject=Hi")
            click(3)
            wait_for(lambda: os.path.exists(phone), 15, "the stand-in telephone program")
            self.assertEqual(open(phone).read().strip(), "tel:+441234")
            # Last, from the same page: the in-app window covers it.
            click(1)
            app.wait_window("Same site")
            self.assertEqual(server.report("same")["same"], f"{ORIGIN}/same")
            self.assertEqual(open(browser).read().strip(), "https://example.org/page?q=1#part")

    def test_script_windows_to_another_site_go_to_the_browser(self):
        elsewhere = "http://127.0.0.2:47821/elsewhere?q=1"  # another site standing on the loopback
        rows = [("other", elsewhere), ("same", f"{ORIGIN}/same"), ("mail", "mailto:ada@example.com")]
        buttons = "".join(f"<button id={name} style='position:fixed;left:0;right:0;top:{i * 33}%;height:33%'>{name}"
                          f"</button>" for i, (name, _) in enumerate(rows))
        # window.open needs the user's click, as in a browser.
        script = "".join(f"<script>{name}.onclick = () => report('{name}', window.open('{href}') === null);</script>"
                         for name, href in rows)
        routes = {"/": page(buttons + script + "<script>report('ready', 1)</script>"),
                  "/same": page("<title>Same site</title><script>report('opened', location.href)</script>")}
        with Display(window_manager=True) as display, Server(SERVICE, routes) as server:
            home = self.home()
            browser = register_handler(home, "http", "stand-in-browser")
            mail = register_handler(home, "mailto", "stand-in-mail")
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            server.report("ready")
            x, y, width, height = app.geometry(window)

            def click(row):
                run_x(["xdotool", "mousemove", str(x + width // 2), str(y + height * (2 * row + 1) // 6),
                       "click", "1"], display.env())

            click(0)
            wait_for(lambda: os.path.exists(browser), 15, "the stand-in browser")
            self.assertEqual(open(browser).read().strip(), elsewhere)
            self.assertEqual(server.report("other")["other"], "true")  # no window in the app
            click(2)
            wait_for(lambda: os.path.exists(mail), 15, "the stand-in mail program")
            self.assertEqual(open(mail).read().strip(), "mailto:ada@example.com")
            click(1)
            app.wait_window("Same site")
            self.assertEqual(server.report("opened")["opened"], f"{ORIGIN}/same")
            self.assertEqual(server.report("same")["same"], "false")
            self.assertEqual(open(browser).read().strip(), elsewhere)

    def test_dialogs_name_the_origin_answer_the_page_and_can_be_stopped(self):
        script = """<script>
            addEventListener('load', () => setTimeout(() => {
              alert('Saved');
              report('alerted', 1);
              report('confirm1', confirm('Delete?'));
              report('confirm2', confirm('Really?'));
              report('prompt1', prompt('Name?', 'someone'));
              report('prompt2', prompt('Again?', 'someone'));
              let shown = 0;
              for (; shown < 1000; shown++) alert('loop ' + shown);
              report('loop', shown);
            }, 300));
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            app = self.start(display)
            app.wait_window(TITLE)

            def answer(*combos):
                dialog = app.wait_window(ORIGIN)
                key(display, dialog, *combos)
                wait_for(lambda: dialog not in app.windows(ORIGIN), 10, "the dialog to close")

            dialog = app.wait_window(ORIGIN)
            # alert blocks the page until it is dismissed.
            self.assertEqual(server.count("/report"), 0)
            self.assertEqual(app.windows(ORIGIN), [dialog])
            answer("Return")
            server.report("alerted")
            cases = [
                (("Return",), "confirm1", "true"),
                (("Escape",), "confirm2", "false"),
                (("ctrl+a", "A", "d", "a", "Return"), "prompt1", "Ada"),
                (("Escape",), "prompt2", "null"),
            ]
            for combos, name, expected in cases:
                answer(*combos)
                self.assertEqual(server.report(name)[name], expected, name)
            # A looping page: the second of its dialogs offers to stop it.
            answer("Return")
            answer("alt+d", "Return")
            self.assertEqual(server.report("loop")["loop"], "1000")
            self.assertEqual(app.windows(ORIGIN), [])

    def test_print_opens_the_print_dialog(self):
        script = "<script>addEventListener('load', () => setTimeout(() => { print(); report('printed', 1); }, 300));</script>"
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            app = self.start(display)
            app.wait_window(TITLE)
            dialog = app.wait_window("Print")
            key(display, dialog, "Escape")
            self.assertEqual(server.report("printed")["printed"], "1")

    def test_notification_reaches_the_desktop_and_its_click_the_page(self):
        script = """<button id=b style='position:fixed;inset:0'>notify me</button><script>
            report('initial', Notification.permission);
            // The engine asks only on the user's gesture, as browsers do.
            b.onclick = async () => {
              const permission = await Notification.requestPermission();
              report('permission', permission);
              if (permission !== 'granted') return;
              const n = new Notification('Done', {body: 'Answer <b>ready</b> & waiting'});
              n.onclick = () => { report('clicked', document.hasFocus()); n.close(); };
            };
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            home = self.home()
            record = os.path.join(home, "notifications.jsonl")
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE, text=True)
            self.addCleanup(bus.wait)
            self.addCleanup(bus.terminate)
            address = bus.stdout.readline().strip()
            env = display.env(DBUS_SESSION_BUS_ADDRESS=address)
            stand_in = subprocess.Popen([SYSTEM_PYTHON, os.path.join(STAND_INS, "notification_service.py"), record],
                                        env=env)
            self.addCleanup(stand_in.wait)
            self.addCleanup(stand_in.terminate)
            wait_for(lambda: os.path.exists(record), 15, "the stand-in notification service")

            def calls():
                with open(record) as f:
                    return [json.loads(line) for line in f if line.strip()]

            # The program's environment is the test's.
            previous = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
            self.addCleanup(lambda: os.environ.pop("DBUS_SESSION_BUS_ADDRESS") if previous is None
                            else os.environ.update(DBUS_SESSION_BUS_ADDRESS=previous))
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            self.assertEqual(server.report("initial")["initial"], "default")
            click_centre(display, app, window)
            prompt = app.wait_window("Permission request")
            key(display, prompt, "alt+a")
            self.assertEqual(server.report("permission")["permission"], "granted")
            shown = wait_for(lambda: [c for c in calls() if c["call"] == "Notify"], 15, "the notification")
            self.assertEqual(shown[0]["app_name"], "Corvanta")
            self.assertEqual(shown[0]["app_icon"], "io.corvanta.client")
            self.assertEqual(shown[0]["desktop_entry"], "io.corvanta.client")
            self.assertEqual(shown[0]["summary"], "Done")
            self.assertEqual(shown[0]["body"], "Answer &lt;b&gt;ready&lt;/b&gt; &amp; waiting")
            self.assertIn("default", shown[0]["actions"])
            self.assertEqual(server.report("clicked")["clicked"], "true")
            # The page's close() withdraws it.
            wait_for(lambda: {"call": "CloseNotification", "id": shown[0]["id"]} in calls(), 15, "the withdrawal")

            # The answer is kept in the application's state, and a later start's page reads it.
            app.close_window(app.wait_window(TITLE))
            app.finish()
            kept = os.path.join(home, ".local", "state", "io.corvanta.client", "permissions")
            self.assertEqual(open(kept).read(), f"notifications {ORIGIN} allow\n")
            server.reports.clear()
            again = self.start(display, home)
            click_centre(display, again, again.wait_window(TITLE))
            self.assertEqual(server.report("initial")["initial"], "granted")
            self.assertEqual(server.report("permission")["permission"], "granted")
            self.assertEqual(again.windows("Permission request"), [])

    def test_dropped_file_reaches_the_page(self):
        script = """<div style='position:fixed;inset:0'>drop here</div><script>
            addEventListener('dragover', e => e.preventDefault());
            addEventListener('drop', async e => {
              e.preventDefault();
              const files = [...e.dataTransfer.files];
              report('drop', JSON.stringify(await Promise.all(files.map(async f => [f.name, await f.text()]))));
            });
            report('ready', 1);
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            home = self.home()
            dropped = os.path.join(home, "drop me.txt")
            with open(dropped, "wb") as f:
                f.write(b"dropped bytes\n")
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            server.report("ready")
            drag_file(self, display, app, window, dropped)
            self.assertEqual(json.loads(server.report("drop")["drop"]), [["drop me.txt", "dropped bytes\n"]])

    def test_a_local_page_keeps_the_window_drop(self):
        listen = """
            const dropped = new Promise(resolve => {
              const handler = window.__CORVANTA__.transformCallback(e => resolve(e.payload));
              window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'Event',
                                                     message: {cmd: 'listen', event: 'corvanta://file-drop', handler}});
            });
            let pageDrops = 0;
            addEventListener('drop', () => pageDrops++, true);
            return {dropped: await dropped, pageDrops};"""
        with Display(window_manager=True) as display:
            home = self.home()
            path = os.path.join(home, "local drop.txt")
            with open(path, "w") as f:
                f.write("local")
            os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + listen + "})()"
            try:
                app = App(display, name="local", home=home)
            finally:
                del os.environ["CORVANTA_TEST_PROBE"]
            self.addCleanup(app.cleanup)
            window = app.wait_window("Corvanta Local")
            drag_file(self, display, app, window, path)
            line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE ")), None), 30, "probe")
            self.assertEqual(json.loads(line[len("PROBE "):]), {"dropped": [path], "pageDrops": 0})

    def test_a_local_pages_mail_link_keeps_the_page(self):
        # A plain link, no target: the page is the local page's own, as its Shell open admits the address.
        script = """
            const link = document.createElement('a');
            link.href = 'mailto:ada@example.com';
            link.textContent = 'mail';
            link.style = 'position:fixed;inset:0;z-index:99999;background:white';
            document.body.append(link);
            window.kept = location.href;
            await new Promise(resolve => link.addEventListener('click', () => setTimeout(resolve, 2000)));
            return {href: location.href, kept: window.kept};"""
        with Display(window_manager=True) as display:
            home = self.home()
            mail = register_handler(home, "mailto", "stand-in-mail")
            os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + script + "})()"
            try:
                app = App(display, name="local", home=home)
            finally:
                del os.environ["CORVANTA_TEST_PROBE"]
            self.addCleanup(app.cleanup)
            window = app.wait_window("Corvanta Local")
            time.sleep(1.5)  # the probe runs once the page has loaded
            click_centre(display, app, window)
            wait_for(lambda: os.path.exists(mail), 15, "the stand-in mail program")
            self.assertEqual(open(mail).read().strip(), "mailto:ada@example.com")
            line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE ")), None), 30, "probe")
            result = json.loads(line[len("PROBE "):])
            # The same document, at the same address.
            self.assertEqual(result["href"], result["kept"])
            self.assertTrue(result["href"].startswith("corvanta://localhost"), result["href"])

    def test_dropped_file_reaches_the_page_of_a_window_without_file_drop(self):
        # A local page opens a window on the service's page with the window's own file drop turned off.
        script = """<div style='position:fixed;inset:0'>drop here</div><script>
            addEventListener('dragover', e => e.preventDefault());
            addEventListener('drop', async e => {
              e.preventDefault();
              const files = [...e.dataTransfer.files];
              report('drop', JSON.stringify(await Promise.all(files.map(async f => [f.name, await f.text()]))));
            });
            report('ready', 1);
            </script>"""
        opener = """
            if (location.protocol !== 'corvanta:') return 'remote';
            return await call('Window', {cmd: 'createWebview', data: {options: {label: 'nodrop', title: 'No drop',
                url: '%s/', fileDropEnabled: false, width: 600, height: 400}}});""" % ORIGIN
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            home = self.home()
            dropped = os.path.join(home, "upload.txt")
            with open(dropped, "wb") as f:
                f.write(b"uploaded bytes\n")
            os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + CALL + opener + "})()"
            try:
                app = App(display, name="local", home=home)
            finally:
                del os.environ["CORVANTA_TEST_PROBE"]
            self.addCleanup(app.cleanup)
            window = app.wait_window("No drop")
            server.report("ready")
            drag_file(self, display, app, window, dropped)
            self.assertEqual(json.loads(server.report("drop")["drop"]), [["upload.txt", "uploaded bytes\n"]])

    def test_pasted_image_reaches_the_page(self):
        script = """<textarea id=t autofocus style='position:fixed;inset:0'></textarea><script>
            document.addEventListener('paste', async e => {
              const file = e.clipboardData.files[0];
              if (!file) return report('empty paste', 1);
              e.preventDefault();  // taken as an upload
              // The engine may encode the image anew: its type and pixels are what stays.
              const image = await createImageBitmap(file);
              report('paste', [file.type, image.width, image.height].join(' '));
            });
            t.addEventListener('input', () => report('text', t.value));
            t.focus();
            report('ready', 1);
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            home = self.home()
            clipboard = self.image_on_clipboard(display, home, 4, 3)
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            server.report("ready")
            key(display, window, "ctrl+v")
            self.assertEqual(server.report("paste")["paste"], "image/png 4 3")
            self.assertFalse(any("empty paste" in r for r in server.reports))  # the page took it: no second paste
            # Text is still the engine's paste.
            clipboard.terminate()
            text = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"], env=display.env(), text=True,
                                    stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(text.wait)
            self.addCleanup(text.terminate)
            text.stdin.write("pasted words")
            text.stdin.close()
            wait_for(lambda: run_x(["xclip", "-o", "-selection", "clipboard"], display.env()).stdout == "pasted words",
                     10, "the text on the clipboard")
            key(display, window, "ctrl+v")
            self.assertEqual(server.report("text")["text"], "pasted words")

    def test_image_pasted_from_the_context_menu_reaches_the_page(self):
        script = """<textarea id=t autofocus style='position:fixed;inset:0'></textarea><script>
            document.addEventListener('paste', async e => {
              const file = e.clipboardData.files[0];
              if (!file) return report('empty paste', 1);
              e.preventDefault();
              const image = await createImageBitmap(file);
              report('paste', [file.type, image.width, image.height].join(' '));
            });
            t.focus();
            report('ready', 1);
            </script>"""
        with Display(window_manager=True) as display, Server(SERVICE, {"/": page(script)}) as server:
            home = self.home()
            self.image_on_clipboard(display, home, 5, 2)
            app = self.start(display, home)
            window = app.wait_window(TITLE)
            server.report("ready")
            x, y, width, height = app.geometry(window)
            run_x(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "3"], display.env())
            time.sleep(1)  # the menu opens
            run_x(["xdotool", "key", "p"], display.env())  # its Paste, by the item's mnemonic
            self.assertEqual(server.report("paste")["paste"], "image/png 5 2")
            self.assertFalse(any("empty paste" in r for r in server.reports))


if __name__ == "__main__":
    main()
