"""The asset protocol in the real web view: a local page loads a picture and fetches a file whole and by
ranges from the application data folder, and is refused a file outside the scope. The page's policy lets it
fetch only its own origin, so the checks run in a script world of the test's beside the page, where the
requests are still the local document's."""

import hashlib
import json
import os
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, main, wait_for  # noqa: E402

IDENTIFIER = "io.corvanta.client"
BLOB_SIZE = 3 * 1024 * 1024


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def blob():
    return bytes(i % 251 for i in range(BLOB_SIZE))


def multipart_body(boundary, data, ranges):
    body = b"".join(b"\r\n--" + boundary.encode() + b"\r\ncontent-type: application/octet-stream\r\n"
                    b"content-range: bytes %d-%d/%d\r\n\r\n" % (first, last, len(data)) + data[first:last + 1]
                    for first, last in ranges)
    return body + b"\r\n--" + boundary.encode() + b"--\r\n"


# Each check reports one line of text: what the page saw.
CHECKS = """
const paths = %s;
const seen = {};
const at = p => 'asset://localhost/' + encodeURIComponent(p);
function report(key, value) { seen[key] = String(value); }
async function sha256(buffer) {
  const digest = await crypto.subtle.digest('SHA-256', buffer);
  return [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join('');
}
async function check(key, path, range) {
  try {
    const response = await fetch(at(path), range ? {headers: {Range: range}} : {});
    const body = await response.arrayBuffer();
    const type = response.headers.get('content-type');
    const text = type && type.startsWith('multipart/') ? new TextDecoder('latin1').decode(body) : '';
    report(key, JSON.stringify({status: response.status, type, length: body.byteLength,
                                sha256: await sha256(body), text}));
  } catch (e) {
    // Refusals carry no allowed origin, so they fail as well; without CORS the page can still tell an
    // answer (an opaque response) from none at all.
    const answered = await fetch(at(path), {mode: 'no-cors', headers: range ? {Range: range} : {}})
        .then(() => true, () => false);
    report(key, JSON.stringify({failed: e.name, answered}));
  }
}
const picture = new Promise(resolve => {
  const img = new Image();
  img.onload = () => resolve(report('picture', img.naturalWidth + 'x' + img.naturalHeight));
  img.onerror = () => resolve(report('picture', 'error'));
  img.src = at(paths.picture);
});
const singles = count => 'bytes=' + [...Array(count).keys()].map(i => (2 * i) + '-' + (2 * i)).join(',');
await Promise.all([picture,
  check('whole', paths.blob),
  check('range', paths.blob, 'bytes=100-199'),
  check('capped', paths.blob, 'bytes=0-'),
  check('suffix', paths.blob, 'bytes=-10'),
  check('multipart', paths.blob, 'bytes=0-9,20-29'),
  check('disjoint', paths.blob, singles(33)),
  check('too many', paths.blob, singles(201)),
  check('unsatisfiable', paths.blob, 'bytes=' + (%d + 10) + '-'),
  check('outside', paths.outside),
  check('missing', paths.missing)]);
return seen;
"""


class AssetProtocol(unittest.TestCase):
    def test_page_loads_files_in_the_scope_and_is_refused_others(self):
        home = tempfile.mkdtemp(prefix="corvanta-e2e-")
        self.addCleanup(shutil.rmtree, home, True)
        app_data = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(os.path.join(app_data, "assets"))
        paths = {"picture": os.path.join(app_data, "assets", "red square.png"),
                 "blob": os.path.join(app_data, "blob.bin"),
                 "outside": os.path.join(home, "outside.txt"),
                 "missing": os.path.join(app_data, "missing.bin")}
        data = blob()
        with open(paths["picture"], "wb") as f:
            f.write(png(3, 2))
        with open(paths["blob"], "wb") as f:
            f.write(data)
        with open(paths["outside"], "w") as f:
            f.write("secret")

        os.environ["CORVANTA_TEST_PROBE"] = "(async () => {" + CHECKS % (json.dumps(paths), BLOB_SIZE) + "})()"
        os.environ["CORVANTA_TEST_PROBE_WORLD"] = "probe"
        with Display() as display:
            try:
                app = App(display, name="local", home=home)
            finally:
                del os.environ["CORVANTA_TEST_PROBE"], os.environ["CORVANTA_TEST_PROBE_WORLD"]
            self.addCleanup(app.cleanup)
            line = wait_for(lambda: next((l for l in app.stdout_lines() if l.startswith("PROBE ")), None), 60, "probe")
            results = json.loads(line[len("PROBE "):])

            def seen(key):
                return json.loads(results[key])

            def sha(part):
                return hashlib.sha256(part).hexdigest()

            self.assertEqual(results["picture"], "3x2")
            self.assertEqual(seen("whole"), {"status": 200, "type": "application/octet-stream", "length": BLOB_SIZE,
                                             "sha256": sha(data), "text": ""})
            self.assertEqual(seen("range"), {"status": 206, "type": "application/octet-stream", "length": 100,
                                             "sha256": sha(data[100:200]), "text": ""})
            self.assertEqual(seen("capped"), {"status": 206, "type": "application/octet-stream", "length": 1024000,
                                              "sha256": sha(data[:1024000]), "text": ""})
            self.assertEqual(seen("suffix")["sha256"], sha(data[-10:]))

            multipart = seen("multipart")
            self.assertEqual(multipart["status"], 206)
            boundary = multipart["type"].removeprefix("multipart/byteranges; boundary=")
            self.assertRegex(boundary, "^[0-9a-f]{30,60}$")
            self.assertEqual(multipart["text"].encode("latin1"), multipart_body(boundary, data, ((0, 9), (20, 29))))

            # Every range that does not overlap another is a part of its own, up to 200; past that the whole
            # file comes back, as from a server that ignores ranges.
            disjoint = seen("disjoint")
            self.assertEqual(disjoint["status"], 206)
            boundary = disjoint["type"].removeprefix("multipart/byteranges; boundary=")
            self.assertEqual(disjoint["text"].encode("latin1"),
                             multipart_body(boundary, data, [(2 * i, 2 * i) for i in range(33)]))
            self.assertEqual(seen("too many"), {"status": 200, "type": "application/octet-stream",
                                                "length": BLOB_SIZE, "sha256": sha(data), "text": ""})

            # 416 and 403 are answers without an allowed origin; a missing file gets no answer at all.
            self.assertEqual(seen("unsatisfiable"), {"failed": "TypeError", "answered": True})
            self.assertEqual(seen("outside"), {"failed": "TypeError", "answered": True})
            self.assertEqual(seen("missing"), {"failed": "TypeError", "answered": False})


if __name__ == "__main__":
    main()
