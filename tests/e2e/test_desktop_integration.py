"""The running window carries the class that the desktop file announces, so the dock matches the window to
its launcher and shows one entry with the application's icon."""

import configparser
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, main, run_x  # noqa: E402

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DESKTOP = os.path.join(SOURCE, "packaging", "io.corvanta.client.desktop")


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def wm_class(display, window):
    """(instance, class) of a window, as a window manager reads them."""
    out = run_x(["xprop", "-id", str(window), "WM_CLASS"], display.env()).stdout
    values = re.findall(r'"([^"]*)"', out)
    if len(values) != 2:
        raise AssertionError(f"unexpected WM_CLASS: {out!r}")
    return tuple(values)


class WindowClass(unittest.TestCase):
    def test_window_class_is_the_desktop_files_startup_class(self):
        expected = desktop_entry(DESKTOP)["StartupWMClass"]
        with Display() as display:
            app = App(display)
            try:
                window = app.wait_window()
                # Docks compare StartupWMClass with the class, some with the instance name: both must match.
                self.assertEqual(wm_class(display, window), (expected, expected))
            finally:
                app.cleanup()


if __name__ == "__main__":
    main()
