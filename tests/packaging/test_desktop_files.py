"""The desktop file and the AppStream metainfo: both validators accept them, and they name the program as
the program names itself (identifier, product name, version), so the dock and the software centre match it."""

import configparser
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PACKAGING = os.path.join(SOURCE, "packaging")


def manifest_constant(name):
    with open(os.path.join(SOURCE, "src", "app", "manifest.hpp"), encoding="utf-8") as f:
        match = re.search(r'\b%s\[\] = "([^"]*)";' % name, f.read())
    if not match:
        raise AssertionError(f"{name} not found in src/app/manifest.hpp")
    return match.group(1)


APP_ID = manifest_constant("kAppIdentifier")
DESKTOP = os.path.join(PACKAGING, APP_ID + ".desktop")
METAINFO = os.path.join(PACKAGING, APP_ID + ".metainfo.xml")


def read_desktop(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def run(command):
    return subprocess.run(command, capture_output=True, text=True, timeout=60)


def validator_knows_single_main_window(workdir):
    """SingleMainWindow came with version 1.5 of the Desktop Entry format; older validators reject it."""
    probe = os.path.join(workdir, "probe.desktop")
    with open(probe, "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Probe\nExec=true\nSingleMainWindow=true\n")
    return run(["desktop-file-validate", probe]).returncode == 0


class DesktopFile(unittest.TestCase):
    def test_validator_accepts_it(self):
        with tempfile.TemporaryDirectory() as workdir:
            path = DESKTOP
            if not validator_knows_single_main_window(workdir):
                # Validate everything else; the key itself is checked below.
                path = os.path.join(workdir, os.path.basename(DESKTOP))
                with open(DESKTOP, encoding="utf-8") as f:
                    lines = [line for line in f if not line.startswith("SingleMainWindow=")]
                with open(path, "w", encoding="utf-8") as f:
                    f.writelines(lines)
                print("desktop-file-validate predates SingleMainWindow; validated without that key",
                      file=sys.stderr)
            result = run(["desktop-file-validate", path])
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_names_the_program_as_it_names_itself(self):
        entry = read_desktop(DESKTOP)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], manifest_constant("kProductName"))
        self.assertEqual(entry["Exec"], "corvanta")
        # The program sets the identifier as its program name and window class, and as the icon name.
        self.assertEqual(entry["StartupWMClass"], APP_ID)
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["StartupNotify"], "true")
        self.assertEqual(entry["SingleMainWindow"], "true")
        self.assertEqual(entry["Categories"], "Network;Chat;")
        for key in ("GenericName", "Comment", "Keywords"):
            self.assertTrue(entry.get(key), key)

    def test_icon_exists_in_every_installed_size(self):
        for size in (16, 24, 32, 48, 64, 128, 256, 512):
            path = os.path.join(SOURCE, "icons", "hicolor", f"{size}x{size}", APP_ID + ".png")
            self.assertEqual(png_size(path), (size, size), path)
        self.assertTrue(os.path.isfile(os.path.join(SOURCE, "icons", "hicolor", "scalable", APP_ID + ".svg")))


class Metainfo(unittest.TestCase):
    def test_validator_accepts_it(self):
        result = run(["appstreamcli", "validate", "--no-net", "--no-color", METAINFO])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Infos are allowed (the validator may not know the newer developer tag); warnings are not.
        self.assertNotRegex(result.stdout, re.compile(r"^[WE]:", re.M))

    def test_describes_this_program_and_release(self):
        root = ET.parse(METAINFO).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("name"), manifest_constant("kProductName"))
        self.assertEqual(root.find("launchable").text, os.path.basename(DESKTOP))
        self.assertEqual(root.findtext("provides/binary"), read_desktop(DESKTOP)["Exec"])
        releases = root.findall("releases/release")
        self.assertEqual(releases[0].get("version"), manifest_constant("kVersionText"))
        self.assertEqual(releases[0].get("date"), "2026-12-15")
        self.assertEqual(root.find("content_rating").get("type"), "oars-1.1")

    def test_screenshots_are_kept_in_the_repository(self):
        # The metainfo points at the published copy; the image itself lives in packaging/screenshots.
        images = ET.parse(METAINFO).getroot().findall("screenshots/screenshot/image")
        self.assertTrue(images)
        for image in images:
            path = os.path.join(PACKAGING, "screenshots", os.path.basename(image.text))
            self.assertEqual(png_size(path), (int(image.get("width")), int(image.get("height"))), path)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


if __name__ == "__main__":
    unittest.main(verbosity=2)
