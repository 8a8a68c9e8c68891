"""The Debian package as a user gets it: built by the package target in a build folder of its own, installed
into a throw-away root with dpkg, started from there, then purged without leaving a file behind. The
machine's own package database is never touched."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import App, Display, main, program  # noqa: E402
import test_desktop_integration as desktop  # noqa: E402  (a module: its test class must not run twice)

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
APP_ID = "io.corvanta.client"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
EXPECTED_FILES = {
    "usr/bin/corvanta",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/doc/corvanta/copyright",
    "usr/share/doc/corvanta/changelog.gz",
    "usr/share/man/man1/corvanta.1.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}


def check(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def build_package():
    """Builds the package target in <build>/package-test (kept between runs, so a rerun is incremental)."""
    build = os.path.join(os.path.dirname(program("corvanta")), "package-test")
    check(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
           "-DCORVANTA_TESTS=OFF", "-DCORVANTA_BENCH=OFF"])
    for name in os.listdir(build):
        if name.endswith(".deb"):
            os.remove(os.path.join(build, name))
    check(["cmake", "--build", build, "--target", "package", "--", "-j2"], timeout=1500)
    debs = [name for name in os.listdir(build) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError(f"expected one .deb in {build}, found {debs}")
    return os.path.join(build, debs[0])


def files_under(root, skip="var/lib/dpkg"):
    found = set()
    for directory, _, names in os.walk(root):
        relative = os.path.relpath(directory, root)
        if relative == skip or relative.startswith(skip + os.sep):
            continue
        found.update(os.path.normpath(os.path.join(relative, name)) for name in names)
    return found


class ThrowAwayRoot:
    """An empty root with its own dpkg database; removed whatever happens inside."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="corvanta-root-")
        admin = os.path.join(self.path, "var", "lib", "dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        return self

    def dpkg(self, *args):
        # The libraries the package depends on live in the real root, not in this one.
        return check(["dpkg", f"--root={self.path}", "--force-depends", *args])

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


@unittest.skipUnless(os.geteuid() == 0, "dpkg --root needs root to set file owners")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = build_package()

    def test_control_fields_and_contents(self):
        fields = {field: check(["dpkg-deb", "--field", self.deb, field]).strip()
                  for field in ("Package", "Version", "Architecture", "Section", "Maintainer", "Homepage",
                                "Description", "Depends")}
        self.assertEqual(fields["Package"], "corvanta")
        self.assertEqual(fields["Version"], "1.0.0")
        self.assertEqual(fields["Architecture"], check(["dpkg", "--print-architecture"]).strip())
        for field in ("Section", "Maintainer", "Homepage", "Description"):
            self.assertTrue(fields[field], field)
        # Computed from the binary: the web view and the toolkit it was linked with.
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
            self.assertIn(library, depends)

        with tempfile.TemporaryDirectory() as unpacked:
            check(["dpkg-deb", "--extract", self.deb, unpacked])
            self.assertEqual(files_under(unpacked), EXPECTED_FILES)
            self.assertTrue(os.access(os.path.join(unpacked, "usr/bin/corvanta"), os.X_OK))

    def test_lintian_finds_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--allow-root", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=300)
        problems = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [], result.stdout + result.stderr)

    def test_dependencies_resolve_with_apt(self):
        # A dry run: apt resolves the package's dependencies against this machine and changes nothing.
        out = check(["apt-get", "install", "--simulate", "--quiet", "--no-install-recommends", self.deb])
        self.assertIn("Inst corvanta (1.0.0", out)

    def test_installs_starts_and_purges_cleanly(self):
        with ThrowAwayRoot() as root:
            root.dpkg("--install", self.deb)
            self.assertIn("install ok installed",
                          check(["dpkg-query", f"--root={root.path}", "-W", "-f=${Status}", "corvanta"]))
            self.assertEqual(files_under(root.path), EXPECTED_FILES)

            entry = desktop.desktop_entry(os.path.join(root.path, "usr/share/applications", APP_ID + ".desktop"))
            installed = os.path.join(root.path, "usr/bin", entry["Exec"])
            os.environ["CORVANTA_BIN_INSTALLED"] = installed
            # As on an installed system: the toolkit finds the installed icon by its name.
            os.environ["XDG_DATA_DIRS"] = os.path.join(root.path, "usr/share") + ":/usr/local/share:/usr/share"
            with Display() as display:
                app = App(display, name="installed")
                try:
                    window = app.wait_window()
                    self.assertEqual(desktop.wm_class(display, window),
                                     (entry["StartupWMClass"], entry["StartupWMClass"]))
                finally:
                    app.cleanup()

            root.dpkg("--purge", "corvanta")
            status = subprocess.run(["dpkg-query", f"--root={root.path}", "-W", "corvanta"],
                                    capture_output=True, text=True)
            self.assertNotEqual(status.returncode, 0, status.stdout)
            self.assertEqual(files_under(root.path), set())
            # Nor an empty folder the package made.
            self.assertEqual(sorted(os.listdir(root.path)), ["var"])


if __name__ == "__main__":
    main()
