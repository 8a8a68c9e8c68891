"""The injected page script and window events in the real web view: the remote service's page keeps the
browser's own functions and its calls are refused, local pages get events, close requests and dropped files."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, run_x, wait_for  # noqa: E402
from test_bridge import CALL, probe  # noqa: E402

SERVICE = 47820
REPORT = "<script>function report(k, v) { fetch('/report?' + new URLSearchParams({[k]: String(v)})); }</script>"


class RemoteServicePage(unittest.TestCase):
    def test_bridge_objects_stay_refused_and_the_browser_functions_are_its_own(self):
        page = REPORT + """
            <a id=plain href='/followed'>plain</a>
            <iframe id=frame srcdoc='<p>frame</p>'></iframe>
            <script>
            addEventListener('load', async () => {
              const native = f => String(f).includes('[native code]');
              report('native', [alert, confirm, prompt, print, Notification].every(native));
              report('permission', Notification.permission);
              const w = frame.contentWindow;
              report('frame', [typeof w.__CORVANTA_INVOKE__, typeof w.__CORVANTA_POST_MESSAGE__].join());
              await __CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'Shell', message: {cmd: 'open',
                                                                                       path: 'https://example.org/'}})
                .catch(e => report('refused', String(e)));
              plain.click();
            });
            </script>"""
        routes = {"/": lambda h, q: html(page), "/followed": lambda h, q: html(REPORT + "<script>report('followed', 1)</script>")}
        with Display() as display, Server(SERVICE, routes) as server:
            app = App(display, name="service")
            self.addCleanup(app.cleanup)
            app.wait_window("Corvanta Service")
            self.assertEqual(server.report("native")["native"], "true")
            self.assertEqual(server.report("permission")["permission"], "default")
            self.assertEqual(server.report("frame")["frame"], "undefined,undefined")
            self.assertIn("Scope not defined", server.report("refused")["refused"])
            # An ordinary link is followed.
            self.assertEqual(server.report("followed")["followed"], "1")


LISTEN = """
const listen = (event, windowLabel, handler) => call('Event', {cmd: 'listen', event, windowLabel,
    handler: window.__CORVANTA__.transformCallback(handler)});
"""


class LocalPageEvents(unittest.TestCase):
    def test_listeners_receive_in_reverse_order(self):
        with Display() as display:
            result, app = probe(display, "local", LISTEN + """
                const calls = [];
                await listen('news', 'quenvale', e => calls.push(['labelled', e.windowLabel, e.payload, e.id]));
                await listen('news', null, e => calls.push(['any', e.windowLabel, e.payload, e.id]));
                await call('Event', {cmd: 'emit', event: 'news', payload: {n: 1}});
                await new Promise(r => setTimeout(r, 500));
                return calls;""")
            self.addCleanup(app.cleanup)
        self.assertEqual([c[:3] for c in result], [["any", "quenvale", {"n": 1}], ["labelled", "quenvale", {"n": 1}]])
        self.assertNotEqual(result[0][3], result[1][3])

    def test_open_documents_learn_of_windows_created_and_destroyed(self):
        # The probe runs in every window's first page: the main window's opens a second window and watches its
        # list; the second window's page closes its window once it has loaded.
        with Display() as display:
            result, app = probe(display, "local", LISTEN + """
                const labels = () => window.__CORVANTA_METADATA__.__windows.map(w => w.label);
                if (window.__CORVANTA_METADATA__.__currentWindow.label !== 'quenvale') {
                  setTimeout(() => call('Window', {cmd: 'manage', data: {cmd: {type: 'close'}}}), 500);
                  return 'second';
                }
                const seen = {before: labels()};
                const destroyed = new Promise(resolve => listen('corvanta://destroyed', 'second',
                    () => resolve(labels())));
                const created = new Promise(resolve => listen('corvanta://window-created', null, () => resolve(labels())));
                await call('Window', {cmd: 'createWebview', data: {options: {label: 'second', url: 'index.html',
                                                                              title: 'Second'}}});
                seen.created = await created;
                seen.atDestroyed = await destroyed;
                await new Promise(resolve => setTimeout(resolve, 500));
                seen.after = labels();
                return seen;""")
            self.addCleanup(app.cleanup)
            if result == "second":  # the second window's page may report first
                line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE {")), None), 40,
                                "the main window's probe")
                result = json.loads(line[len("PROBE "):])
        self.assertEqual(result, {"before": ["quenvale"], "created": ["quenvale", "second"],
                                  "atDestroyed": ["quenvale", "second"], "after": ["quenvale"]})

    def test_close_request_kept_by_a_listening_page(self):
        with Display(window_manager=True) as display:
            result, app = probe(display, "local", LISTEN + """
                window.closeAsked = 0;
                await listen('corvanta://close-requested', 'quenvale', () => {
                  window.closeAsked++;
                  setTimeout(() => call('Window', {cmd: 'manage', data: {cmd: {type: 'close'}}}), 1500);
                });
                return 'listening';""")
            self.addCleanup(app.cleanup)
            self.assertEqual(result, "listening")
            window = app.wait_window("Corvanta Local")
            app.close_window(window)
            time.sleep(0.8)
            self.assertEqual(len(app.windows("Corvanta Local")), 1)  # kept open by the page
            status, _, _ = app.finish(timeout=20)  # then closed by the "close" sub-command
            self.assertEqual(status, 0)

    def test_dropped_file_and_folder_join_the_scopes(self):
        with Display() as display:
            home = tempfile.mkdtemp(prefix="corvanta-e2e-")
            outside = os.path.join(home, "outside")
            os.makedirs(os.path.join(outside, "folder", "sub"))
            for name, text in (("note.txt", "dropped"), ("folder/child.txt", "child"), ("folder/sub/deep.txt", "deep"),
                               ("neighbour.txt", "no")):
                with open(os.path.join(outside, name), "w") as f:
                    f.write(text)
            os.environ["CORVANTA_TEST_DROP"] = "\n".join([os.path.join(outside, "note.txt"),
                                                         os.path.join(outside, "folder")])
            try:
                result, app = probe(display, "local", LISTEN + """
                    const fs = path => call('Fs', {cmd: 'readTextFile', path});
                    const before = await fs(%r);
                    const dropped = await new Promise(resolve => listen('corvanta://file-drop', null, e => resolve(e.payload)));
                    return {before, dropped, file: await fs(%r), child: await fs(%r), deep: await fs(%r),
                            neighbour: await fs(%r)};""" % tuple(os.path.join(outside, p) for p in (
                    "note.txt", "note.txt", "folder/child.txt", "folder/sub/deep.txt", "neighbour.txt")), home=home)
            finally:
                del os.environ["CORVANTA_TEST_DROP"]
            app.owns_home = True
            self.addCleanup(app.cleanup)
        self.assertTrue(result["before"]["err"].startswith("path not allowed on the configured scope"))
        self.assertEqual(result["dropped"], [os.path.join(outside, "note.txt"), os.path.join(outside, "folder")])
        self.assertEqual(result["file"], {"ok": "dropped"})
        self.assertEqual(result["child"], {"ok": "child"})
        self.assertTrue(result["deep"]["err"].startswith("path not allowed on the configured scope"))
        self.assertTrue(result["neighbour"]["err"].startswith("path not allowed on the configured scope"))


if __name__ == "__main__":
    main()
