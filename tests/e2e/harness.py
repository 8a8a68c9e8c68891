"""End-to-end harness: each test starts its own Xvfb (and a window manager where it needs one), runs the
real program with its per-user folders in a temporary home, and reads windows back through X11 tools."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024


def program(name):
    """Path of a built program, from the environment ctest passes (CORVANTA_BIN_<NAME>)."""
    return os.environ["CORVANTA_BIN_" + name.upper()]


class Display:
    def __init__(self, window_manager=False):
        self.window_manager = window_manager
        self.processes = []

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        if self.window_manager:
            self.processes.append(subprocess.Popen(["openbox"], env=self.env(),
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: run_x(["wmctrl", "-m"], self.env()).returncode == 0, 10, "window manager")
        return self

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def run_x(command, env):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=30)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class App:
    """The program under test, with a private home so its profile never touches the user's."""

    def __init__(self, display, name="corvanta", stdout=subprocess.PIPE, stderr=subprocess.PIPE, home=None):
        self.display = display
        self.home = home or tempfile.mkdtemp(prefix="corvanta-e2e-")
        self.owns_home = home is None
        env = display.env(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                          XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                          XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                          XDG_RUNTIME_DIR=self.home, NO_AT_BRIDGE="1")
        self.process = subprocess.Popen([program(name)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=stdout, stderr=stderr)

    def windows(self, title="Corvanta"):
        result = run_x(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], self.display.env())
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, title="Corvanta", timeout=30):
        return wait_for(lambda: (self.windows(title) or [None])[0], timeout, f"window {title!r}")

    def geometry(self, window):
        """Client-area position and size in root coordinates."""
        out = run_x(["xwininfo", "-id", str(window)], self.display.env()).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def close_window(self, window):
        """The window manager's close, as a user would click it."""
        run_x(["wmctrl", "-i", "-c", hex(window)], self.display.env())

    def finish(self, timeout=30):
        """Waits for the process; returns (status, stdout, stderr)."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError(f"program did not end; stderr: {err!r}")
        return self.process.returncode, out, err

    def stdout_lines(self):
        """Lines the program has written to stdout so far, without waiting for more."""
        import select
        while select.select([self.process.stdout], [], [], 0)[0]:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                break
            self._buffer = getattr(self, "_buffer", b"") + chunk
        *complete, self._buffer = getattr(self, "_buffer", b"").split(b"\n")
        self._lines = getattr(self, "_lines", []) + [line.decode() for line in complete]
        return self._lines

    def kill(self):
        """Ends the process now; returns what it wrote (stdout, stderr)."""
        if self.process.returncode is None:
            self.process.send_signal(signal.SIGKILL)
            self.output = self.process.communicate()
        return getattr(self, "output", (None, None))

    def cleanup(self):
        self.kill()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)


def main():
    unittest.main(verbosity=2)


class Server:
    """A small HTTP server on 127.0.0.1 playing a web service. routes maps a path to a function
    (handler, query) -> (status, headers, body) or None for 404; every request is recorded, and pages
    report what they saw by fetching /report?key=value."""

    def __init__(self, port, routes):
        import http.server
        import threading
        import urllib.parse

        self.port = port
        self.routes = routes
        self.requests = []
        self.reports = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                parsed = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
                with server.lock:
                    server.requests.append((parsed.path, dict(self.headers)))
                    if parsed.path == "/report":
                        server.reports.append(query)
                if parsed.path == "/report":
                    answer = (204, {}, b"")
                else:
                    route = server.routes.get(parsed.path)
                    answer = route(self, query) if route else None
                    if answer is None:
                        answer = (404, {"content-type": "text/plain"}, b"not found")
                status, headers, body = answer
                if isinstance(body, str):
                    body = body.encode()
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("content-length", str(len(body)))
                self.send_header("cache-control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def report(self, key, timeout=30):
        """The first report that has key, waiting for it."""
        def find():
            with self.lock:
                return next((r for r in self.reports if key in r), None)
        return wait_for(find, timeout, f"report {key!r}")

    def count(self, path):
        with self.lock:
            return sum(1 for p, _ in self.requests if p == path)


def html(text):
    return (200, {"content-type": "text/html; charset=utf-8"}, text)
