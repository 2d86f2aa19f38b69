"""Installing like a desktop program: `cmake --install` into a temporary prefix gives the tavelin
command, the program, the demo pack, icons, a launcher, AppStream metadata and a manual page; the
command starts her in the folder it is started in when that folder holds her assets and in the
demo pack otherwise; the uninstall target takes away exactly what the install made; CPack makes
the packages tavelin and tavelin-data of the same without touching the install's manifest."""

import configparser
import glob
import gzip
import os
import shlex
import subprocess
import tempfile
import unittest

import petdriver as pd

BUILD = os.environ["TAVELIN_BUILD_DIR"]
CMAKE = os.environ.get("TAVELIN_CMAKE", "cmake")
CPACK = os.environ.get("TAVELIN_CPACK", "cpack")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def read_launcher(path):
    launcher = configparser.ConfigParser(interpolation=None)
    launcher.optionxform = str  # keys are case-sensitive
    launcher.read(path, encoding="utf-8")
    return launcher["Desktop Entry"]


def install(prefix):
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                   capture_output=True)


def files_and_folders(top):
    """Every path under top, relative to it."""
    found = set()
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def working_directory(pid):
    return os.readlink("/proc/%d/cwd" % pid)


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._prefix = tempfile.TemporaryDirectory(prefix="tavelin-prefix-")
        cls.prefix = cls._prefix.name
        install(cls.prefix)
        cls.command = os.path.join(cls.prefix, "bin", "tavelin")
        cls.pack = os.path.join(cls.prefix, "share", "tavelin")

    @classmethod
    def tearDownClass(cls):
        cls._prefix.cleanup()

    def answer(self, cwd, option):
        return subprocess.run([self.command, option], cwd=cwd, check=True, capture_output=True,
                              text=True, timeout=10).stdout

    def test_the_command_starts_her_in_the_demo_pack_from_an_empty_folder(self):
        with tempfile.TemporaryDirectory(prefix="tavelin-empty-") as empty:
            self.assertIn("assets: %s\n" % self.pack, self.answer(empty, "--version"))
            self.assertIn("assets: %s\n" % self.pack, self.answer(empty, "--help"))
            # The program itself would stop at the missing music/laugh here.
            with pd.Pet(empty, program=self.command) as pet:
                self.assertEqual(working_directory(pet.proc.pid), self.pack)
                _, _, width, height = pet.geometry()
                self.assertGreaterEqual(width, 720)
                self.assertGreaterEqual(height, 600)
                self.assertTrue(pet.running(), pet.stderr())

    def test_the_command_starts_her_in_a_folder_of_her_assets(self):
        with pd.asset_folder() as assets:
            folder = os.path.realpath(assets.folder)
            self.assertIn("assets: %s\n" % folder, self.answer(folder, "--version"))
            with pd.Pet(folder, program=self.command) as pet:
                self.assertEqual(working_directory(pet.proc.pid), folder)
                self.assertTrue(pd.wait_for_movie(pet, assets, "image/init1.gif", timeout=10),
                                "she does not show the folder's greeting movie")

    def test_version_and_help(self):
        version = self.answer(self.prefix, "--version").splitlines()
        self.assertRegex(version[0], r"^tavelin \d+\.\d+\.\d+$")
        usage = self.answer(self.prefix, "--help")
        self.assertTrue(usage.startswith("Usage: tavelin"), usage)
        self.assertIn("tavelin(6)", usage)

    def test_launcher_starts_her_in_the_installed_pack(self):
        path = os.path.join(self.prefix, "share/applications/tavelin.desktop")
        checked = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        entry = read_launcher(path)
        self.assertEqual(entry["Icon"], "tavelin")
        for key in ("GenericName", "Keywords", "StartupNotify"):
            self.assertIn(key, entry)
        command = shlex.split(entry["Exec"])
        self.assertEqual(command[0], self.command)
        self.assertEqual(entry["Path"], self.pack)
        # Started as a desktop would: from somewhere else, in the launcher's Path.
        with pd.Pet(entry["Path"], args=command[1:], program=command[0]) as pet:
            self.assertEqual(working_directory(pet.proc.pid), self.pack)
            self.assertTrue(pet.running(), pet.stderr())

    def test_icons_at_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = "share/icons/hicolor/%dx%d/apps/tavelin.png" % (size, size)
                with open(os.path.join(self.prefix, path), "rb") as f:
                    icon = pd.decode_png(f.read())
                self.assertEqual((icon.width, icon.height), (size, size))
                # Drawn, not blank: many of her pixels are opaque and the top corners clear.
                alpha = [icon._rows[y][x * 4 + 3] for y in range(size) for x in range(size)]
                self.assertGreater(sum(a == 255 for a in alpha), size * size // 4)
                self.assertEqual((alpha[0], alpha[size - 1]), (0, 0))

    def test_appstream_metadata_and_manual_page(self):
        [metainfo] = glob.glob(os.path.join(self.prefix, "share/metainfo/*.metainfo.xml"))
        checked = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net",
                                  metainfo], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        page = os.path.join(self.prefix, "share/man/man6/tavelin.6.gz")
        shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                               capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        for section in ("SYNOPSIS", "FILES", "QT_LOGGING_RULES", "ENDING HER", "EXIT STATUS",
                        "--autostart", "share/doc/tavelin"):
            self.assertIn(section, shown.stdout)

    def test_the_readme_for_users_beside_the_manual_page(self):
        with gzip.open(os.path.join(self.prefix, "share/doc/tavelin/README.md.gz"), "rt",
                       encoding="utf-8") as f:
            readme = f.read()
        for part in ("## Starting her at login", "## Her menu", "小猫咪闹钟", "## Troubleshooting",
                     "## Licence"):
            self.assertIn(part, readme)
        # What speaks of a clone of the tree and its screenshot stays there.
        self.assertNotIn("## Two commands", readme)
        self.assertNotIn("docs/screenshot.png", readme)


class InstallAndUninstallTest(unittest.TestCase):
    def test_uninstall_takes_away_what_the_install_made_and_nothing_else(self):
        manifest = os.path.join(BUILD, "install_manifest.txt")
        with tempfile.TemporaryDirectory(prefix="tavelin-uninstall-") as top:
            prefix = os.path.join(top, "prefix")
            # Someone else's file in a folder the install writes into, and a folder of theirs.
            os.makedirs(os.path.join(prefix, "share", "applications", "theirs"))
            with open(os.path.join(prefix, "share", "applications", "other.desktop"), "w") as f:
                f.write("[Desktop Entry]\n")
            before = files_and_folders(top)
            install(prefix)
            install(prefix)  # again over the first, as an update does
            self.assertIn("bin/tavelin", files_and_folders(prefix))
            with open(manifest, "rb") as f:
                installed = f.read()
            # CPack installs with the same rules into its own staging folders.
            with tempfile.TemporaryDirectory(prefix="tavelin-deb-") as out:
                make_debian_packages(out)
            with open(manifest, "rb") as f:
                self.assertEqual(f.read(), installed, "CPack overwrote the install's manifest")
            subprocess.run([CMAKE, "--build", BUILD, "--target", "uninstall"], check=True,
                           capture_output=True)
            self.assertEqual(files_and_folders(top), before)


def make_debian_packages(out):
    """CPack's packages of the build tree, by package name."""
    subprocess.run([CPACK, "-G", "DEB", "-B", out], cwd=BUILD, check=True, capture_output=True)
    packages = {}
    for package in glob.glob(os.path.join(out, "*.deb")):
        name = subprocess.run(["dpkg-deb", "-f", package, "Package"], check=True,
                              capture_output=True, text=True).stdout.strip()
        packages[name] = package
    return packages


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True,
                          text=True).stdout.strip()


class DebianPackageTest(unittest.TestCase):
    def test_cpack_makes_the_program_and_its_data_packages(self):
        with tempfile.TemporaryDirectory(prefix="tavelin-deb-") as out:
            packages = make_debian_packages(out)
            self.assertEqual(sorted(packages), ["tavelin", "tavelin-data"])
            program, data = packages["tavelin"], packages["tavelin-data"]
            version = field(program, "Version")
            self.assertEqual(field(program, "Section"), "x11")
            self.assertEqual(field(program, "Recommends"), "pulseaudio | pipewire-pulse, qtwayland5")
            depends = field(program, "Depends")
            self.assertIn("tavelin-data (= %s)" % version, depends)
            self.assertIn("libqt5multimedia5-plugins", depends)
            self.assertEqual(field(data, "Architecture"), "all")
            self.assertEqual(field(data, "Version"), version)

            expected = {program: ("usr/bin/tavelin", "usr/libexec/tavelin/tavelin",
                                  "usr/share/man/man6/tavelin.6.gz",
                                  "usr/share/icons/hicolor/16x16/apps/tavelin.png"),
                        data: ("usr/share/tavelin/image/main.gif",
                               "usr/share/tavelin/music/welcome.mp3")}
            for package, paths in expected.items():
                name = field(package, "Package")
                tree = os.path.join(out, name)
                subprocess.run(["dpkg-deb", "-x", package, tree], check=True)
                for path in paths:
                    self.assertTrue(os.path.isfile(os.path.join(tree, path)), path)
                self.check_documents(os.path.join(tree, "usr/share/doc", name), version)
            with open(os.path.join(out, "tavelin/usr/share/applications/tavelin.desktop"),
                      encoding="utf-8") as f:
                self.assertIn("Path=/usr/share/tavelin\n", f.read())

    def check_documents(self, doc, version):
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: Expat\n", copyright)
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
            changelog = f.read()
        self.assertTrue(changelog.startswith("tavelin (%s) unstable; urgency=medium\n" % version),
                        changelog)
        # dpkg's own parser reads it as a Debian changelog.
        parsed = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"],
                                input=changelog, check=True, capture_output=True,
                                text=True).stdout.strip()
        self.assertEqual(parsed, version)


if __name__ == "__main__":
    pd.main()
