"""The page-script bridge in the real web view: a local page reaches the command groups with their
refusals, scopes and failure texts; the remote page is refused; calls without the right key are dropped."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, wait_for  # noqa: E402

IDENTIFIER = "io.corvanta.client"
ALLOWLIST = "https://corvanta.app/docs/allowlist"

CALL = """
const call = (module, message) => window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: module, message})
  .then(value => ({ok: value}), error => ({err: String(error)}));
"""


def probe(display, name, script, **kwargs):
    """Runs the variant with a probe; returns (result, app)."""
    os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + CALL + script + "})()"
    try:
        app = App(display, name=name, **kwargs)
    finally:
        del os.environ["CORVANTA_TEST_PROBE"]
    line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE ")), None), 40, "probe")
    return json.loads(line[len("PROBE "):]), app



def refused(permission):
    return {"err": f"'{permission}' not in the allowlist ({ALLOWLIST})"}


class LocalPage(unittest.TestCase):
    def test_command_groups(self):
        with Display() as display:
            home = __import__("tempfile").mkdtemp(prefix="corvanta-e2e-")
            data = os.path.join(home, "data", IDENTIFIER)
            os.makedirs(os.path.join(data, "deep", "er"))
            with open(os.path.join(data, "notes.txt"), "w") as f:
                f.write("AB")
            with open(os.path.join(data, "deep", "er", "x.txt"), "w") as f:
                f.write("deep")
            os.makedirs(os.path.join(home, "Downloads", "sub"))
            with open(os.path.join(home, "Downloads", "sub", "y.txt"), "w") as f:
                f.write("y")
            notes = os.path.join(data, "notes.txt")
            # Large answers cross the channel whole; a colon in the text is no separator.
            with open(os.path.join(data, "big.txt"), "w", encoding="utf-8") as f:
                f.write("\u00e9:" * 1_000_000)
            result, app = probe(display, "local", """
                const fs = (cmd, args) => call('Fs', Object.assign({cmd}, args));
                return {
                  name: await call('App', {cmd: 'getAppName'}),
                  version: await call('App', {cmd: 'getAppVersion'}),
                  show: await call('App', {cmd: 'show'}),
                  os: await call('Os', {cmd: 'platform'}),
                  center: await call('Window', {cmd: 'center'}),
                  devtools: await call('Window', {cmd: 'manage', data: {cmd: {type: '__toggleDevtools'}}}),
                  title: await call('Window', {cmd: 'manage', data: {cmd: {type: 'title'}}}),
                  inside: await fs('readTextFile', {path: %(notes)s}),
                  deep: await fs('readTextFile', {path: %(deep)s}),
                  outside: await fs('readTextFile', {path: '/etc/hostname'}),
                  subfolder: await fs('readTextFile', {path: %(sub)s}),
                  traversal: await fs('readTextFile', {path: %(traversal)s}),
                  missing: await fs('exists', {path: %(missing)s}),
                  bytes: await fs('readFile', {path: 'notes.txt', options: {dir: 22}}),
                  open: await call('Shell', {cmd: 'open', path: 'file:///etc/passwd'}),
                  execute: await call('Shell', {cmd: 'execute', program: 'sh', args: []}),
                  client: await call('Http', {cmd: 'createClient', options: {}}),
                  http: await call('Http', {cmd: 'httpRequest', client: 0,
                                            options: {method: 'GET', url: 'https://example.org/'}}),
                  notify: await call('Notification', {cmd: 'notification', options: {title: 'x'}}),
                  permission: await call('Notification', {cmd: 'requestNotificationPermission'}),
                  granted: await call('Notification', {cmd: 'isNotificationPermissionGranted'}),
                  notificationState: Notification.permission,
                  big: await fs('readTextFile', {path: 'big.txt', options: {dir: 22}})
                    .then(a => a.ok && a.ok.length === 2000000 && a.ok === '\\u00e9:'.repeat(1000000)),
                  // An answer follows the scripts its call ran: each emit's delivery is in before its answer.
                  order: await (async () => {
                    const got = [];
                    const handler = window.__CORVANTA__.transformCallback(e => got.push(e.payload), false);
                    await call('Event', {cmd: 'listen', event: 'ping', handler});
                    const seen = [];
                    for (let i = 0; i < 5; i++) {
                      await call('Event', {cmd: 'emit', event: 'ping', payload: JSON.stringify(i)});
                      seen.push(got.length);
                    }
                    return seen.join(',');
                  })(),
                  // Answers from the worker pool and from the event loop, interleaved, each to its own call.
                  mixed: (await Promise.all([...Array(40)].map((_, i) => i %% 2
                    ? call('App', {cmd: 'getAppName'}) : fs('readTextFile', {path: %(notes)s}))))
                    .map(a => a.ok).join(''),
                };""" % {
                "notes": json.dumps(notes),
                "deep": json.dumps(os.path.join(data, "deep", "er", "x.txt")),
                "sub": json.dumps(os.path.join(home, "Downloads", "sub", "y.txt")),
                "traversal": json.dumps(os.path.join(data, "deep", "..", "notes.txt")),
                "missing": json.dumps(os.path.join(data, "missing.txt")),
            }, home=home)
            app.owns_home = True
            self.addCleanup(app.cleanup)

        self.assertEqual(result["name"], {"ok": "Corvanta"})
        self.assertEqual(result["version"], {"ok": "1.0.0"})
        self.assertEqual(result["show"], refused("app > show"))
        self.assertEqual(result["os"], {"err": "The `Os` module is not enabled. You must enable one of its APIs in "
                                               "the allowlist."})
        self.assertEqual(result["center"], refused("window > center"))
        self.assertEqual(result["devtools"], refused("devtools"))
        self.assertEqual(result["title"], {"ok": "Corvanta Local"})
        self.assertEqual(result["inside"], {"ok": "AB"})
        self.assertEqual(result["deep"], {"ok": "deep"})
        self.assertEqual(result["outside"], {"err": "path not allowed on the configured scope: /etc/hostname"})
        self.assertTrue(result["subfolder"]["err"].startswith("path not allowed on the configured scope: "))
        self.assertEqual(result["traversal"], {"err": "cannot traverse directory, rewrite the path without the use of `../`"})
        self.assertEqual(result["missing"], {"ok": False})
        self.assertEqual(result["bytes"], {"ok": [65, 66]})
        self.assertEqual(result["open"], {"err": "failed to open: Scoped command argument at position 0 was found, but "
                                                 "failed regex validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"})
        self.assertEqual(result["execute"], refused("shell > execute or shell > sidecar"))
        self.assertIn("ok", result["client"])
        self.assertEqual(result["http"], {"err": "url not allowed on the configured scope: https://example.org/"})
        self.assertEqual(result["notify"], refused("notification > all"))
        self.assertEqual(result["permission"], {"ok": "denied"})
        self.assertEqual(result["granted"], {"ok": False})
        self.assertEqual(result["notificationState"], "denied")
        self.assertTrue(result["big"])
        self.assertEqual(result["order"], "1,2,3,4,5")
        self.assertEqual(result["mixed"], "ABCorvanta" * 20)

    def test_calls_without_the_right_key_are_dropped(self):
        with Display() as display:
            result, app = probe(display, "local", """
                const post = (extra) => window.webkit.messageHandlers.corvanta.postMessage(JSON.stringify(Object.assign(
                    {cmd: 'corvanta', callback: 4101, error: 4102, __corvantaModule: 'App', message: {cmd: 'getAppName'}},
                    extra)));
                let answered = 0;
                window._4101 = window._4102 = () => { answered++; };
                post({});
                post({__corvantaInvokeKey: 'AAAAAAAAAAAAAAAAAAAA'});
                await new Promise(r => setTimeout(r, 1500));
                return {answered};""")
            self.addCleanup(app.cleanup)
            key = next(l for l in app.stdout_lines() if l.startswith("INVOKE-KEY ")).split(" ", 1)[1]
            _, err = app.kill()
        self.assertEqual(result, {"answered": 0})
        lines = [l for l in err.decode().splitlines() if "call dropped" in l]
        self.assertEqual(len(lines), 2, err)
        self.assertNotIn(key, err.decode())


    def test_results_with_bytes_that_are_not_utf8_are_answered(self):
        # A file name is whatever bytes the file system holds; the call must still settle, with U+FFFD for
        # the bytes that are not text.
        with Display() as display:
            home = __import__("tempfile").mkdtemp(prefix="corvanta-e2e-")
            data = os.path.join(home, "data", IDENTIFIER)
            odd = os.path.join(data, "odd")
            os.makedirs(odd)
            with open(os.path.join(odd.encode(), b"\xff.txt"), "wb") as f:
                f.write(b"x")
            result, app = probe(display, "local", """
                return {listing: await call('Fs', {cmd: 'readDir', path: %(odd)s}),
                        after: await call('App', {cmd: 'getAppName'})};""" % {"odd": json.dumps(odd)}, home=home)
            app.owns_home = True
            self.addCleanup(app.cleanup)
        self.assertEqual(result["listing"], {"ok": [{"path": odd + "/\ufffd.txt", "name": "\ufffd.txt", "children": None}]})
        self.assertEqual(result["after"], {"ok": "Corvanta"})


    def test_a_later_maximum_keeps_the_description_minimum(self):
        # The local variant's description sets a minimum of 400 by 300.
        with Display() as display:
            result, app = probe(display, "local", """
                const size = (width, height) => ({type: 'Logical', data: {width, height}});
                const manage = (type, payload) => call('Window', {cmd: 'manage', data: {cmd: {type, payload}}});
                return {max: await manage('setMaxSize', size(1000, 900)),
                        size: await manage('setSize', size(100, 100))};""")
            self.addCleanup(app.cleanup)
            self.assertEqual(result, {"max": {"ok": None}, "size": {"ok": None}})
            window = app.wait_window("Corvanta Local")
            wait_for(lambda: app.geometry(window)[2:] != (800, 600), 20, "the resize")
            self.assertEqual(app.geometry(window)[2:], (400, 300))


class RemotePage(unittest.TestCase):
    def test_every_call_is_refused_with_the_remote_page_text(self):
        page = lambda h, q: html("<!DOCTYPE html><p>service</p>")
        with Display() as display, Server(47810, {"/": page}):
            result, app = probe(display, "browser", """
                return {name: await call('App', {cmd: 'getAppName'}),
                        invoke: typeof window.__CORVANTA_INVOKE__};""")
            self.addCleanup(app.cleanup)
            time.sleep(0.5)
            _, err = app.kill()
        self.assertEqual(result["name"], {"err": "Scope not defined for window `quenvale` and URL "
                                                 "`http://127.0.0.1:47810/`. See https://corvanta.app/docs/remote-access "
                                                 "and https://corvanta.app/docs/security"})
        self.assertEqual(result["invoke"], "function")
        # The page-load notice was accepted: nothing was dropped.
        self.assertNotIn("call dropped", err.decode())


if __name__ == "__main__":
    main()
