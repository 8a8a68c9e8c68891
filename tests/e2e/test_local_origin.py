"""The local origin in the real web view: the index document runs under its policy, and fetches read the
answers of the asset table."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, main, wait_for  # noqa: E402

PROBE = """(async () => {
  const unlisted = document.createElement('script');
  unlisted.textContent = 'window.__unlisted = true';
  document.head.appendChild(unlisted);
  const answers = {};
  for (const path of ['/', '/?q=1#top', '/assets/index-f5t6VZMD.css', '/assets/index-La-kQqQl.js',
                      '/settings', '/assets/missing.png', '/%61ssets/index-f5t6VZMD.css', '/x/../index.html',
                      '/assets/iconfont-CjmWofF8.woff2', '/corvanta.svg',
                      'corvanta://localhost///assets/index-f5t6VZMD.css',
                      'corvanta://localhost/%5C%5Cassets%5Cindex-f5t6VZMD.css']) {
    const r = await fetch(path);
    const body = await r.arrayBuffer();
    answers[path] = {status: r.status, type: r.headers.get('content-type'),
                     csp: r.headers.get('content-security-policy'),
                     origin: r.headers.get('access-control-allow-origin'), length: body.byteLength};
  }
  return {theme: document.documentElement.dataset.theme, unlisted: window.__unlisted === true,
          location: location.href, answers};
})()"""


def read_file(*parts):
    with open(os.path.join(os.path.dirname(__file__), "..", "..", *parts), "rb") as f:
        return f.read()


class LocalOrigin(unittest.TestCase):
    def test_index_document_and_fetches(self):
        with Display() as display:
            os.environ["CORVANTA_TEST_PROBE"] = PROBE
            try:
                app = App(display, name="local")
            finally:
                del os.environ["CORVANTA_TEST_PROBE"]
            self.addCleanup(app.cleanup)
            app.wait_window("Corvanta Local")
            line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE ")), None), 30, "probe")
            result = json.loads(line[len("PROBE "):])
            _, err = app.kill()

        # The inline script is listed by its hash, so it ran; one without a listed hash did not.
        self.assertEqual(result["theme"], "light")
        self.assertFalse(result["unlisted"])
        self.assertEqual(result["location"], "corvanta://localhost")

        answers = result["answers"]
        index_length = len(read_file("dist", "index.html"))
        css_length = len(read_file("dist", "assets", "index-f5t6VZMD.css"))
        expected = {
            "/": ("text/html", True, index_length),
            "/?q=1#top": ("text/html", True, index_length),
            "/assets/index-f5t6VZMD.css": ("text/css", False, css_length),
            "/assets/index-La-kQqQl.js": ("text/javascript", False, len(read_file("dist", "assets", "index-La-kQqQl.js"))),
            "/settings": ("text/html", True, index_length),
            "/assets/missing.png": ("text/html", True, index_length),
            "/%61ssets/index-f5t6VZMD.css": ("text/css", False, css_length),
            "/x/../index.html": ("text/html", True, index_length),
            "/assets/iconfont-CjmWofF8.woff2": ("application/font-woff", False, None),
            "/corvanta.svg": ("image/svg+xml", False, None),
            # A path that begins like a Windows server name is no prefix: its segments name the asset.
            "corvanta://localhost///assets/index-f5t6VZMD.css": ("text/css", False, css_length),
            "corvanta://localhost/%5C%5Cassets%5Cindex-f5t6VZMD.css": ("text/css", False, css_length),
        }
        for path, (content_type, has_policy, length) in expected.items():
            with self.subTest(path=path):
                answer = answers[path]
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["type"], content_type)
                self.assertEqual(answer["origin"], "corvanta://localhost")
                self.assertEqual(answer["csp"] is not None, has_policy)
                if length is not None:
                    self.assertEqual(answer["length"], length)
        self.assertNotIn("index-f5t6VZMD.css` not found", err.decode())
        self.assertIn("Asset `settings` not found; fallback to settings.html", err.decode())
        policy = answers["/"]["csp"]
        directives = {d.split(" ")[0]: d for d in policy.split("; ")}
        self.assertEqual(set(directives), {"default-src", "img-src", "font-src", "asset:", "script-src"})
        script_src = directives["script-src"].split(" ")
        self.assertEqual(script_src[:2], ["script-src", "'self'"])
        self.assertEqual(len(script_src), 5)  # the bundle's hash, the inline script's, the empty text's
        self.assertEqual(script_src[4], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='")



if __name__ == "__main__":
    main()
