"""Start-up, the main window and the end of the process, on the real program."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, SCREEN_HEIGHT, SCREEN_WIDTH, main, wait_for  # noqa: E402

PRODUCT_LINE = (
    'Parsed WindowConfig: WindowConfig { label: "quenvale", url: External("https://chat.corvanta.app/"), '
    'user_agent: Some("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) '
    'Chrome/130.0.0.0 Safari/537.36"), file_drop_enabled: true, center: true, x: None, y: None, width: 800.0, '
    'height: 600.0, min_width: None, min_height: None, max_width: None, max_height: None, resizable: true, '
    'maximizable: true, minimizable: true, closable: true, title: "Corvanta", fullscreen: false, focus: false, '
    'transparent: false, maximized: false, visible: true, decorations: true, always_on_top: false, '
    'content_protected: false, skip_taskbar: false, theme: None, title_bar_style: Visible, hidden_title: false, '
    'accept_first_mouse: false, tabbing_identifier: Some(""), additional_browser_args: Some("") }\n')

BACKTRACE_HINT = "note: run with `CORVANTA_BACKTRACE=1` environment variable to display a backtrace\n"


class ProductWindow(unittest.TestCase):
    def test_prints_one_line_and_opens_the_centred_window(self):
        with Display() as display:
            app = App(display)
            try:
                window = app.wait_window()
                # No window manager: the client area sits exactly where the centring formula puts it.
                self.assertEqual(app.geometry(window),
                                 ((SCREEN_WIDTH - 800) // 2, (SCREEN_HEIGHT - 600) // 2, 800, 600))
                out, _ = app.kill()
                self.assertEqual(out, PRODUCT_LINE.encode())
            finally:
                app.cleanup()

    def test_window_manager_close_ends_with_status_zero(self):
        with Display(window_manager=True) as display:
            app = App(display)
            try:
                window = app.wait_window()
                app.close_window(window)
                status, out, err = app.finish()
                self.assertEqual(status, 0, err)
                self.assertEqual(out, PRODUCT_LINE.encode())
            finally:
                app.cleanup()

    def test_shows_its_window_without_standard_streams(self):
        with Display() as display:
            app = App(display, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Closed, not redirected: exec the program with fds 1 and 2 shut.
            app.kill()
            env = display.env(HOME=app.home, XDG_DATA_HOME=os.path.join(app.home, "data"),
                              XDG_CACHE_HOME=os.path.join(app.home, "cache"), NO_AT_BRIDGE="1")
            shell = subprocess.Popen(["sh", "-c", 'exec "$0" >&- 2>&-', app.process.args[0]], env=env,
                                     stdin=subprocess.DEVNULL)
            try:
                app.process = shell
                window = app.wait_window()
                self.assertEqual(app.geometry(window)[2:], (800, 600))
                self.assertIsNone(shell.poll())
            finally:
                app.cleanup()


class SecondStart(unittest.TestCase):
    def test_prints_its_line_then_hands_over_and_ends_with_status_zero(self):
        with Display() as display:
            first = App(display)
            try:
                first.wait_window()
                second = App(display, home=first.home)
                status, out, err = second.finish()
                self.assertEqual(status, 0, err)
                self.assertEqual(out, PRODUCT_LINE.encode())
                self.assertEqual(len(first.windows()), 1)
                self.assertIsNone(first.process.poll())
            finally:
                first.cleanup()


class FailedStarts(unittest.TestCase):
    def test_unparsable_description_writes_one_line_and_ends(self):
        with Display() as display:
            app = App(display, name="unparsable")
            try:
                status, out, err = app.finish()
                self.assertEqual(out, b"")
                lines = err.decode().splitlines(keepends=True)
                self.assertEqual(len(lines), 1, err)
                self.assertEqual(lines[0], "Failed to parse JSON: trailing comma at line 1 column 74\n")
                self.assertEqual(status, 2)
                self.assertEqual(app.windows(), [])
            finally:
                app.cleanup()

    def test_invalid_label_is_a_fatal_stop_after_the_line(self):
        with Display() as display:
            app = App(display, name="spaced_label")
            try:
                status, out, err = app.finish()
                self.assertEqual(status, 101)
                self.assertTrue(out.startswith(b'Parsed WindowConfig: WindowConfig { label: "main window", '), out)
                self.assertEqual(out.count(b"\n"), 1)
                self.assertEqual(
                    err.decode(),
                    "thread 'main' panicked at src/main.cpp:35:26:\n"
                    "called `Result::unwrap()` on an `Err` value: Window label must include only alphanumeric "
                    "characters, `-`, `/`, `:` and `_`.\n" + BACKTRACE_HINT)
                self.assertEqual(app.windows("Corvanta Spaced"), [])
            finally:
                app.cleanup()

    def test_failed_start_up_conversion_is_a_fatal_stop(self):
        with Display() as display:
            app = App(display, name="bad_version")
            try:
                status, out, err = app.finish()
                self.assertEqual(status, 101)
                self.assertEqual(out, b"")
                self.assertEqual(
                    err.decode(),
                    "thread 'main' panicked at src/main.cpp:44:14:\n"
                    "called `Result::unwrap()` on an `Err` value: unexpected end of input while parsing patch "
                    "version number\n" + BACKTRACE_HINT)
            finally:
                app.cleanup()


if __name__ == "__main__":
    main()
