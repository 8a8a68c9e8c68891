"""Hostile pages in the real web view: frames of another origin, a page that replaces the functions the
bridge might call, replies carrying text that would break a script, and navigations between local and remote
pages. None of them gets a call admitted it should not, nor sees the invoke key."""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, Server, html, main, wait_for  # noqa: E402
from test_bridge import CALL, IDENTIFIER  # noqa: E402

PORT = 47870
REMOTE = f"http://127.0.0.1:{PORT}/"
REMOTE_START_PORT = 47871  # the hostile_remote variant's page

# Every string a script can reach from a window's globals, one level into objects, with the source of every
# function met on the way, and the document's markup.
HARVEST = r"""
function harvest() {
  const out = [document.documentElement.outerHTML];
  const source = Function.prototype.toString;
  const add = (name, value) => {
    if (typeof value === 'string') out.push(name + '=' + value);
    else if (typeof value === 'function') { try { out.push(Reflect.apply(source, value, [])); } catch (e) {} }
  };
  for (const name of Object.getOwnPropertyNames(window)) {
    let value;
    try { value = window[name]; } catch (e) { continue; }
    add(name, value);
    if (value && typeof value === 'object' && value !== window) {
      let names = [];
      try { names = Object.getOwnPropertyNames(value); } catch (e) {}
      for (const inner of names) { try { add(inner, value[inner]); } catch (e) {} }
    }
  }
  return out.join('\n');
}
"""


def start(display, name, script, home=None):
    os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + CALL + HARVEST + script + "})()"
    try:
        return App(display, name=name, home=home)
    finally:
        del os.environ["CORVANTA_TEST_PROBE"]


def probes(app, count, timeout=40):
    """The first `count` probe results (the probe runs after each page load)."""
    lines = wait_for(lambda: (lambda found: found if len(found) >= count else None)(
        [l for l in app.stdout_lines() if l.startswith("PROBE ")]), timeout, "probe")
    # A probe whose page was left before it finished reports "error: ...".
    return [json.loads(l[len("PROBE "):]) if not l.startswith("PROBE error: ") else l for l in lines[:count]]


def invoke_key(app):
    return next(l for l in app.stdout_lines() if l.startswith("INVOKE-KEY ")).split(" ", 1)[1]


class CrossOriginFrame(unittest.TestCase):
    # Runs inside the frame: posts call messages every way the frame has, then reports what it could see.
    FRAME = r"""
      const message = (extra) => JSON.stringify(Object.assign({cmd: 'corvanta', callback: 4101, error: 4102,
          __corvantaModule: 'App', message: {cmd: 'getAppName'}}, extra));
      const failures = [];
      const attempt = (post) => { try { post(); } catch (e) { failures.push(String(e)); } };
      attempt(() => window.webkit.messageHandlers.corvanta.postMessage(message({})));
      attempt(() => window.webkit.messageHandlers.corvanta.postMessage(
          message({__corvantaInvokeKey: 'AAAAAAAAAAAAAAAAAAAA'})));
      attempt(() => window.webkit.messageHandlers.corvanta.postMessage(JSON.parse(message({}))));
      attempt(() => window.ipc.postMessage(message({})));
      let parentInvoke;
      try { parentInvoke = typeof parent.__CORVANTA_INVOKE__; } catch (e) { parentInvoke = e.name; }
      parent.postMessage({
        origin: String(window.origin),
        invoke: typeof window.__CORVANTA_INVOKE__,
        post: typeof window.__CORVANTA_POST_MESSAGE__,
        parentInvoke,
        failures,
        text: harvest(),
      }, '*');
    """
    FRAME_PAGE = "<!DOCTYPE html><p>frame</p><script>" + HARVEST + FRAME + "</script>"

    def run_frame(self, frame_attributes, name):
        with Display() as display, Server(REMOTE_START_PORT, {"/": lambda h, q: html("<!DOCTYPE html><p>top</p>"),
                                                           "/frame": lambda h, q: html(self.FRAME_PAGE)}):
            app = start(display, name, """
                let answered = 0;
                window._4101 = window._4102 = () => { answered++; };
                const report = new Promise(resolve => window.addEventListener('message', e => resolve(e.data)));
                const frame = document.createElement('iframe');
                %s
                document.body.appendChild(frame);
                const seen = await Promise.race([report, new Promise(r => setTimeout(() => r('no report'), 5000))]);
                await new Promise(r => setTimeout(r, 1500));
                return {answered, seen, top: harvest()};""" % frame_attributes)
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
            key = invoke_key(app)
            _, err = app.kill()
        self.assertEqual(result["answered"], 0)
        self.assertNotIn(key, result["top"])
        self.assertNotIn(key, err.decode())
        return result["seen"], err.decode(), key

    def test_frame_of_another_origin_in_a_remote_page(self):
        # The top page is remote, so the frame is one the page does not control: another origin's markup.
        seen, err, key = self.run_frame("frame.src = 'http://localhost:%d/frame';" % REMOTE_START_PORT,
                                        "hostile_remote")
        self.assertIsInstance(seen, dict, seen)
        self.assertEqual(seen["origin"], "http://localhost:%d" % REMOTE_START_PORT)
        self.assertEqual(seen["failures"], [])
        self.assertEqual((seen["invoke"], seen["post"]), ("undefined", "undefined"))
        self.assertEqual(seen["parentInvoke"], "SecurityError")
        self.assertGreater(len(seen["text"]), 1000)
        self.assertNotIn(key, seen["text"])
        dropped = [l for l in err.splitlines() if "call dropped" in l]
        self.assertEqual(len(dropped), 4, err)

    def test_a_local_page_runs_no_frame_script_it_did_not_ship(self):
        # The local page's policy has hashes for its own scripts and frame-src falling back to 'self': a
        # frame it adds, from another server or of its own markup, runs nothing, so it posts nothing.
        for frame in ["frame.src = %s;" % json.dumps(f"http://127.0.0.1:{REMOTE_START_PORT}/frame"),
                      "frame.sandbox = 'allow-scripts'; frame.srcdoc = %s;" % json.dumps(self.FRAME_PAGE)]:
            seen, err, _ = self.run_frame(frame, "local")
            self.assertEqual(seen, "no report")
            self.assertNotIn("call dropped", err)


class HostilePrimordials(unittest.TestCase):
    def test_replaced_functions_and_prototype_setters_never_see_the_key(self):
        with Display() as display:
            app = start(display, "local", r"""
                const captured = [];
                const stringify = JSON.stringify;
                const apply = Reflect.apply;
                const capture = (value) => {
                  // Not through push, which is replaced below.
                  try { captured[captured.length] = typeof value === 'string' ? value : stringify(value); }
                  catch (e) { captured[captured.length] = 'unstringifiable'; }
                };
                JSON.stringify = function (value, ...rest) { capture(value); return apply(stringify, JSON, [value, ...rest]); };
                for (const name of ['__corvantaInvokeKey', 'callback', 'error', 'cmd', 'message', '__corvantaModule']) {
                  Object.defineProperty(Object.prototype, name, {
                    set(value) { capture(value); Object.defineProperty(this, name, {value, writable: true, enumerable: true, configurable: true}); },
                    configurable: true,
                  });
                }
                for (const name of ['bind', 'call', 'apply']) {
                  const original = Function.prototype[name];
                  Function.prototype[name] = function (...args) { capture(args); return apply(original, this, args); };
                }
                for (const [holder, name] of [[Reflect, 'apply'], [Object, 'defineProperty'], [Object, 'create'],
                                              [Object, 'keys'], [Object, 'freeze'], [Array.prototype, 'push'],
                                              [Map.prototype, 'forEach']]) {
                  const original = holder[name];
                  holder[name] = function (...args) { capture(args); return apply(original, this, args); };
                }
                const hooked = {cmd: 'getAppName', toJSON() { capture(this); return {cmd: 'getAppName'}; }};
                const results = [
                  await call('App', {cmd: 'getAppName'}),
                  await call('App', hooked),
                  await call('App', {cmd: 'getAppName', extra: new Map([['a', {toJSON() { capture(this); return 1; }}]])}),
                  await window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'App', message: {cmd: 'getAppName'},
                                                                __corvantaInvokeKey: 'x'}).catch(String),
                ];
                return {results, captured: captured.join('\n'), globals: harvest()};""")
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
            key = invoke_key(app)
            _, err = app.kill()
        self.assertEqual(result["results"][:3], [{"ok": "Corvanta"}] * 3)
        self.assertEqual(result["results"][3], "Corvanta")
        self.assertTrue(result["captured"])
        self.assertNotIn(key, result["captured"])
        self.assertNotIn(key, result["globals"])
        self.assertNotIn(key, err.decode())


class HostileReplies(unittest.TestCase):
    def test_reply_text_arrives_exactly(self):
        hostile = 'q"uo\'te \\ </script><script>window.__pwned=1</script> <!-- \u2028 \u2029 ${x} `b` \u00e9 \U0001f600'
        invalid = b"ok \xff\xfe </script><script>window.__pwned=2</script> \xc3"
        home = tempfile.mkdtemp(prefix="corvanta-e2e-")
        data = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(data)
        with open(os.path.join(data, "hostile.txt"), "w", encoding="utf-8") as f:
            f.write(hostile)
        with open(os.path.join(data, "invalid.txt"), "wb") as f:
            f.write(invalid)
        with Display() as display:
            app = start(display, "local", """
                const read = (cmd, path) => call('Fs', {cmd, path: %s + '/' + path});
                return {text: await read('readTextFile', 'hostile.txt'),
                        invalid: await read('readTextFile', 'invalid.txt'),
                        bytes: await read('readFile', 'invalid.txt'),
                        missing: await read('readTextFile', '</script>\u2028"x.txt'),
                        pwned: window.__pwned === undefined ? null : window.__pwned,
                        // A reply declares nothing in the page's globals.
                        leaked: Object.getOwnPropertyNames(window).filter(n => n === 'f')};""" % json.dumps(data),
                        home=home)
            app.owns_home = True
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
        self.assertEqual(result["text"], {"ok": hostile})
        self.assertIsNone(result["pwned"])
        self.assertEqual(result["leaked"], [])
        self.assertEqual(result["bytes"], {"ok": list(invalid)})
        # Bytes that are not UTF-8 arrive as U+FFFD, never as script.
        self.assertEqual(result["invalid"], {"ok": invalid.decode("utf-8", "replace")})
        self.assertIn('</script>\u2028"x.txt', result["missing"]["err"])


class HostileValues(unittest.TestCase):
    def test_numbers_titles_and_request_paths_from_a_local_page(self):
        with Display() as display:
            app = start(display, "local", r"""
                const manage = (type, payload) => call('Window', {cmd: 'manage', data: {cmd: {type, payload}}});
                const before = await manage('innerSize');
                const refused = [
                  await manage('setSize', {type: 'Logical', data: {width: 1e300, height: 600}}),
                  await manage('setSize', {type: 'Physical', data: {width: 4e9, height: 600}}),
                  await manage('setPosition', {type: 'Logical', data: {x: -1e19, y: 0}}),
                  await manage('setTitle', 'a\u0000b'),
                  await call('Window', {cmd: 'createWebview', data: {options: {label: 'w', height: -600}}}),
                ];
                await fetch('/x%0D%0AAsset%20%60forged%60%20found');
                return {before, refused, after: await manage('innerSize'), title: await manage('title')};""")
            self.addCleanup(app.cleanup)
            [result] = probes(app, 1)
            _, err = app.kill()
        self.assertEqual(result["refused"], [
            {"err": "width out of range: 1e+300 is not a number from 0 to 32767"},
            {"err": "width out of range: 4e+09 is not a number from 0 to 32767"},
            {"err": "x out of range: -1e+19 is not a number from -32768 to 32767"},
            {"err": "invalid title: a window title cannot hold NUL (U+0000)"},
            {"err": "height out of range: -600 is not a number from 0 to 32767"},
        ])
        # The window stays as it was.
        self.assertEqual(result["after"], result["before"])
        self.assertEqual(result["title"], {"ok": "Corvanta Local"})
        # The request path cannot start a line of its own on standard error.
        lines = err.decode().splitlines()
        self.assertIn("Asset `x\\u000d\\u000aAsset `forged` found` not found; "
                      "fallback to x\\u000d\\u000aAsset `forged` found.html", lines)
        self.assertFalse([l for l in lines if l.startswith("Asset `forged`")], lines)


class HostileShellTargets(unittest.TestCase):
    def test_the_target_reaches_the_program_as_one_argument_and_never_as_an_option(self):
        # A stand-in for a browser on PATH records the arguments it gets, one per line.
        home = tempfile.mkdtemp(prefix="corvanta-e2e-")
        self.addCleanup(shutil.rmtree, home, True)
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        received = os.path.join(home, "received")
        marker = os.path.join(home, "marker")
        with open(os.path.join(bin_dir, "firefox"), "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> %s\n' % received)
        os.chmod(os.path.join(bin_dir, "firefox"), 0o755)
        target = "https://x.example/$(touch %s) ; touch %s | 'a b' `touch %s`" % (marker, marker, marker)
        old_path = os.environ["PATH"]
        os.environ["PATH"] = bin_dir + os.pathsep + old_path
        try:
            with Display() as display:
                app = start(display, "local", """
                    const open = (path) => call('Shell', {cmd: 'open', path, with: 'firefox'});
                    return {target: await open(%s), option: await open('-https://x.example'),
                            dashes: await open('--new-window=https://x.example')};""" % json.dumps(target))
                self.addCleanup(app.cleanup)
                [result] = probes(app, 1)
                wait_for(lambda: os.path.exists(received), 10, "the program's arguments")
        finally:
            os.environ["PATH"] = old_path
        rejected = {"err": "failed to open: Scoped command argument at position 0 was found, but failed regex "
                           "validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"}
        self.assertEqual(result, {"target": {"ok": None}, "option": rejected, "dashes": rejected})
        with open(received) as f:
            self.assertEqual(f.read(), target + "\n")
        self.assertFalse(os.path.exists(marker))


class NavigationAway(unittest.TestCase):
    def test_remote_page_after_a_local_one_gets_the_remote_text(self):
        served = lambda h, q: html("<!DOCTYPE html><p>service</p>")
        with Display() as display, Server(PORT, {"/": served}):
            app = start(display, "local", """
                if (location.href !== %s) {
                  const name = await call('App', {cmd: 'getAppName'});
                  window.name = 'left by the local page';
                  setTimeout(() => { location.href = %s; }, 0);
                  return {where: 'local', name};
                }
                return {where: location.href, left: window.name,
                        name: await call('App', {cmd: 'getAppName'}),
                        read: await call('Fs', {cmd: 'readTextFile', path: '/etc/hostname'}),
                        post: typeof window.__CORVANTA_POST_MESSAGE__,
                        globals: harvest()};""" % (json.dumps(REMOTE), json.dumps(REMOTE)))
            self.addCleanup(app.cleanup)
            local, remote = probes(app, 2)
        refusal = {"err": f"Scope not defined for window `quenvale` and URL `{REMOTE}`. See "
                          "https://corvanta.app/docs/remote-access and https://corvanta.app/docs/security"}
        self.assertEqual(local, {"where": "local", "name": {"ok": "Corvanta"}})
        self.assertEqual(remote["where"], REMOTE)
        self.assertEqual(remote["name"], refusal)
        self.assertEqual(remote["read"], refusal)

    def test_calls_posted_while_a_remote_page_leaves_for_a_local_one_are_not_local(self):
        # The native side reads the window's address when a call arrives; a remote page that starts loading
        # a local one and posts at once must not be taken for it. A call admitted as local would write here.
        served = lambda h, q: html("<!DOCTYPE html><p>service</p>")
        home = tempfile.mkdtemp(prefix="corvanta-e2e-")
        data = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(data)
        with Display() as display, Server(REMOTE_START_PORT, {"/": served}):
            app = start(display, "hostile_remote", """
                if (location.protocol !== 'http:') return {where: location.href};
                const write = () => window.__CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'Fs',
                    message: {cmd: 'writeFile', path: %s, contents: [1]}}).catch(() => {});
                for (let i = 0; i < 50; i++) write();
                location.href = 'corvanta://localhost/index.html';
                const started = Date.now();
                while (Date.now() - started < 3000) { write(); await new Promise(r => setTimeout(r, 0)); }
                return {where: 'still remote'};""" % json.dumps(os.path.join(data, "written.txt")), home=home)
            app.owns_home = True
            self.addCleanup(app.cleanup)
            [first] = probes(app, 1)
        # The web view may refuse the remote page's navigation to the local scheme; then the page stays.
        self.assertIn(first, [{"where": "still remote"}, {"where": "corvanta://localhost/index.html"}])
        self.assertFalse(os.path.exists(os.path.join(data, "written.txt")))


if __name__ == "__main__":
    main()
