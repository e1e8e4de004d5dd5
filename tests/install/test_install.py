"""The installed app: `cmake --install` into a staging folder (DESTDIR), moved elsewhere before
anything runs, so that every program must find the rest from its own place under the prefix;
the files a desktop, a software centre, `man` and bash look for; and the manuals and the
completion against each program's own --help."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import contextlib
import glob
import html.parser
import unittest
import xml.etree.ElementTree as ET

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from harness import Sandbox  # noqa: E402

BUILD = os.environ.get("VANTOR_BUILD", "")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
VERSION = os.environ.get("VANTOR_VERSION", "")
VANTOR = os.environ.get("VANTOR_BIN", "vantor")
SERVICE = os.environ.get("VANTOR_SERVICE_BIN", "vantor-service")
APP_ID = "org.vantorplus.Vantor"
PACKAGING = os.path.join(SOURCE, "packaging")
# The manual of vantor and the completion as the build fills them in from the app's tables.
FILLED = os.path.join(BUILD, "packaging", "staged")
TIMEOUT = 120


class PageParser(html.parser.HTMLParser):
    """What a test asks of an installed page: its language, title, elements, links and sources."""

    VOID = {"meta", "link", "img", "br", "hr", "input"}

    def __init__(self):
        super().__init__()
        self.lang, self.title, self.links, self.sources = None, "", [], []
        self.open, self.seen = [], []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.seen.append(tag)
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if "src" in attrs or (tag == "link" and "href" in attrs):
            self.sources.append(attrs.get("src") or attrs.get("href"))
        if tag not in self.VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1] == "title":
            self.title += data

    def count(self, tag):
        return self.seen.count(tag)


@contextlib.contextmanager
def sandbox():
    """Throwaway home and XDG folders, and no session bus: what a fresh user's shell has."""
    box = Sandbox(keyring=False)
    try:
        yield box
    finally:
        box.close()


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT, **kwargs)


def roff_text(path):
    """The words of a manual page's source, without roff's escapes: `\\-\\-list` is `--list`."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]|\\c|\\&", "", text)
    return text.replace("\\-", "-").replace("\\~", " ")


OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-h)(?![\w-])")


def options_in(text):
    return set(OPTION.findall(text))


def options_of_help(text):
    """The options a --help gives a line of its own ("  --list N   the Top N ..."), not those its prose names."""
    return set().union(*(options_in(line) for line in re.findall(r"(?m)^ {2}(-[^ ].*?)(?: {2,}|$)", text)))


def packaging_file(name):
    """A file of packaging/ as the install takes it: filled in by the build when it is a template."""
    if os.path.exists(os.path.join(PACKAGING, name + ".in")):
        return os.path.join(FILLED, name)
    return os.path.join(PACKAGING, name)


def entries(page):
    """The options a manual gives an entry of its own: those on the line after a .TP."""
    text = roff_text(packaging_file(page))
    return set().union(*(options_in(line) for line in re.findall(r"(?m)^\.TP\n(.*)$", text)))


def help_text(args):
    out = run(args)
    if out.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited {out.returncode}: {out.stderr}")
    return out.stdout


def commands():
    """The commands `vantor --help` lists."""
    return sorted(set(re.findall(r"^\s*(?:usage: )?vantor (\w+)", help_text([VANTOR, "--help"]), re.M)))


def helps():
    """Each command, the --help that documents it and its manual page."""
    return ([("vantor", [VANTOR, "--help"], "vantor.1")] +
            [(f"vantor {c}", [VANTOR, c, "--help"], "vantor.1") for c in commands()] +
            [("vantor-service", [SERVICE, "--help"], "vantor-service.1.in")])


class Manuals(unittest.TestCase):
    """The manual pages say what each --help says, and no more."""

    def test_every_option_and_command_of_every_help_is_in_its_manual(self):
        for name, args, page in helps():
            with self.subTest(command=name):
                helped = help_text(args)
                manual = roff_text(packaging_file(page))
                self.assertEqual(options_of_help(helped) - entries(page), set(),
                                 f"options of `{name} --help` without an entry in {page}")
                if name == "vantor":
                    for command in commands():
                        self.assertRegex(manual, rf"(?m)^\.TP\n\.BI? {command}\b",
                                         f"the command {command} has no entry in {page}")

    def test_every_option_in_a_manual_is_one_a_program_takes(self):
        helped = {}
        for _, args, page in helps():
            helped.setdefault(page, set()).update(options_of_help(help_text(args)))
        for page, known in helped.items():
            with self.subTest(page=page):
                listed = entries(page)
                self.assertTrue(listed)
                self.assertEqual(listed - known, set(), f"{page} lists options no program takes")

    def test_the_manuals_format_without_a_warning(self):
        for page in ("vantor.1", "vantor-service.1.in"):
            with self.subTest(page=page):
                out = run(["man", "--warnings=all", "-l", packaging_file(page)],
                          env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": "0"})
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stderr.strip(), "")
                plain = re.sub(r".\x08", "", out.stdout)  # without the overstrike of bold and underline
                for section in ("SYNOPSIS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"):
                    self.assertRegex(plain, rf"(?m)^{section}$")


def complete(line):
    """What the completion offers for `line` (the cursor at its end), run in bash itself."""
    words = line.split(" ")
    script = (f"source {packaging_file('vantor.bash')}\n"
              f"COMP_WORDS=({' '.join(repr(w) for w in words)}); COMP_CWORD={len(words) - 1}\n"
              f"complete -p {words[0]} >/dev/null || exit 3\n"
              f"f=$(complete -p {words[0]} | sed -E 's/.*-F ([^ ]+).*/\\1/'); $f\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    out = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                         timeout=TIMEOUT, cwd=tempfile.gettempdir())
    if out.returncode != 0:
        raise AssertionError(f"completion of {line!r}: {out.stderr}")
    return set(filter(None, out.stdout.split("\n")))


class Completion(unittest.TestCase):
    """bash completes each command's options and their values as --help gives them."""

    def test_each_command_completes_its_own_options(self):
        for name, args, _ in helps():
            if name == "vantor":
                continue  # the first word is a command; see below
            with self.subTest(command=name):
                offered = {o.rstrip("=") for o in complete(name + " -")}
                self.assertEqual(offered, options_of_help(help_text(args)))

    def test_the_first_word_completes_to_the_commands(self):
        self.assertTrue(commands())
        self.assertTrue(set(commands()) <= complete("vantor "), "every command of `vantor --help`")

    def test_options_with_listed_values_complete_to_those_values(self):
        for name, args, _ in helps():
            usage = help_text(args)
            # "--list 10|25|50|100" and "--style 1-11" in the usage lines.
            for option, values in re.findall(r"(--[a-z-]+)[ =]((?:\d+\|)+\d+|\d+-\d+)\b", usage):
                if "-" in values and "|" not in values:
                    low, high = map(int, values.split("-"))
                    expected = {str(v) for v in range(low, high + 1)}
                else:
                    expected = set(values.split("|"))
                with self.subTest(command=name, option=option):
                    self.assertEqual(complete(f"{name} {option} "), expected)


class Icons(unittest.TestCase):
    def test_the_committed_icons_are_what_the_art_generator_draws_now(self):
        # The icon is the splash's mark: a change of the mark must be drawn into the icons again.
        sys.path.insert(0, os.path.join(SOURCE, "tools"))
        import make_art  # noqa: E402
        fresh = tempfile.mkdtemp(prefix="vantor-icons-")
        try:
            make_art.write_icons(fresh)
            committed = os.path.join(SOURCE, "assets", "icons", "hicolor")
            svg = os.path.join("scalable", "apps", f"{APP_ID}.svg")
            with open(os.path.join(fresh, svg)) as a, open(os.path.join(committed, svg)) as b:
                self.assertEqual(a.read(), b.read(), "run tools/make_art.py")
            for n in make_art.ICON_SIZES:
                png = os.path.join(f"{n}x{n}", "apps", f"{APP_ID}.png")
                with self.subTest(size=n), Image.open(os.path.join(fresh, png)) as drawn, \
                        Image.open(os.path.join(committed, png)) as kept:
                    self.assertEqual(drawn.size, kept.size)
                    difference = ImageStat.Stat(ImageChops.difference(drawn.convert("RGBA"), kept.convert("RGBA")))
                    self.assertLess(max(difference.mean), 1.0, "run tools/make_art.py")
        finally:
            shutil.rmtree(fresh, ignore_errors=True)


class Installed(unittest.TestCase):
    """One install into a staging folder, then moved: nothing may point back at where it was made."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="vantor-install-")
        staging = os.path.join(cls.scratch, "staging")
        out = run(["cmake", "--install", BUILD, "--prefix", "/usr"], env={**os.environ, "DESTDIR": staging})
        if out.returncode != 0:
            raise AssertionError(f"cmake --install failed: {out.stdout}{out.stderr}")
        cls.root = os.path.join(cls.scratch, "moved")
        os.rename(staging, cls.root)
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def test_every_file_is_where_its_reader_looks(self):
        expected = [
            ("bin/vantor", True), ("bin/vantor-service", True), ("libexec/vantor/vantor-screen", True),
            ("libexec/vantor/vantor-signin", True),
            (f"share/applications/{APP_ID}.desktop", False), (f"share/metainfo/{APP_ID}.metainfo.xml", False),
            (f"share/icons/hicolor/scalable/apps/{APP_ID}.svg", False),
            ("share/man/man1/vantor.1.gz", False), ("share/man/man1/vantor-service.1.gz", False),
            ("share/bash-completion/completions/vantor", False),
            ("share/bash-completion/completions/vantor-service", False),
            ("lib/systemd/user/vantor-service.service", False),
            ("share/doc/vantor/copyright", False), ("share/doc/vantor/changelog.gz", False),
            ("share/vantor/pages/maker.html", False), ("share/vantor/pages/tips.html", False),
        ] + [(f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png", False) for n in (48, 64, 128, 256)]
        for relative, executable in expected:
            with self.subTest(file=relative):
                self.assertTrue(os.path.isfile(self.path(relative)))
                self.assertEqual(os.access(self.path(relative), os.X_OK), executable)

    def test_the_installed_pages_are_whole_and_open_without_a_network(self):
        # The pages the More menu opens from disk: a language, a title, one heading, the page's
        # structure for a screen reader, and nothing fetched from elsewhere.
        for name, title in (("maker.html", "About Vantor+"), ("tips.html", "Vantor+ Tips")):
            with self.subTest(page=name):
                page = PageParser()
                with open(self.path("share/vantor/pages", name), encoding="utf-8") as f:
                    page.feed(f.read())
                page.close()
                self.assertEqual(page.open, [], "every element is closed")
                self.assertEqual(page.lang, "en")
                self.assertEqual(page.title, title)
                self.assertEqual(page.count("h1"), 1)
                for landmark in ("header", "main", "footer"):
                    self.assertEqual(page.count(landmark), 1, landmark)
                self.assertTrue(page.links, "it links the other page")
                for link in page.links:
                    self.assertNotRegex(link, r"^[a-z]+:", "nothing outside the installed pages")
                    self.assertTrue(os.path.isfile(self.path("share/vantor/pages", link)), link)
                self.assertEqual(page.sources, [], "nothing is fetched")

    def test_the_icons_are_square_at_their_sizes(self):
        for n in (48, 64, 128, 256):
            with self.subTest(size=n), Image.open(self.path(f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")) as icon:
                self.assertEqual(icon.size, (n, n))
                self.assertEqual(icon.mode, "RGBA")
        svg = ET.parse(self.path(f"share/icons/hicolor/scalable/apps/{APP_ID}.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        width, height = svg.get("viewBox").split()[2:]
        self.assertEqual(width, height)

    def test_the_desktop_entry_and_the_metainfo_validate_and_agree(self):
        desktop = self.path(f"share/applications/{APP_ID}.desktop")
        out = run(["desktop-file-validate", desktop])
        self.assertEqual((out.returncode, out.stdout + out.stderr), (0, ""))
        out = run(["appstreamcli", "validate", "--no-net", self.path(f"share/metainfo/{APP_ID}.metainfo.xml")])
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        with open(desktop, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertTrue(os.access(self.path("bin", entry["Exec"].split()[0]), os.X_OK), "Exec is an installed command")
        self.assertTrue(os.path.isfile(self.path(f"share/icons/hicolor/scalable/apps/{entry['Icon']}.svg")))
        info = ET.parse(self.path(f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        self.assertEqual(info.findtext("launchable"), os.path.basename(desktop))
        self.assertEqual(info.findtext("icon"), entry["Icon"])
        self.assertEqual(info.find("releases/release").get("version"), VERSION)
        for binary in info.findall("provides/binary"):
            self.assertTrue(os.access(self.path("bin", binary.text), os.X_OK), binary.text)
        # Every screenshot is one the screen tests make, committed beside the docs.
        for image in info.findall("screenshots/screenshot/image"):
            name = image.text.rsplit("/", 1)[1]
            with self.subTest(screenshot=name), Image.open(os.path.join(SOURCE, "docs", "screenshots", name)) as shot:
                self.assertEqual(shot.size, (int(image.get("width")), int(image.get("height"))))

    def test_the_user_unit_runs_the_installed_service(self):
        unit = self.path("lib/systemd/user/vantor-service.service")
        with open(unit, encoding="utf-8") as f:
            text = f.read()
        self.assertRegex(text, r"(?m)^ExecStart=/usr/bin/vantor-service .*--people \$\{VANTOR_PEOPLE\}")
        # systemd checks the program and the manual it names: here, those of the moved install.
        moved = os.path.join(self.scratch, "vantor-service.service")
        with open(moved, "w", encoding="utf-8") as f:
            f.write(text.replace("ExecStart=/usr/bin/", f"ExecStart={self.path('bin')}/"))
        with sandbox() as box:
            out = run(["systemd-analyze", "verify", "--user", moved],
                      env={**box.env, "MANPATH": self.path("share/man")})
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)

    def test_no_installed_program_names_the_source_tree(self):
        for program in ("bin/vantor", "bin/vantor-service", "libexec/vantor/vantor-screen",
                        "libexec/vantor/vantor-signin"):
            with self.subTest(program=program):
                stripped = os.path.join(self.scratch, "stripped")
                subprocess.run(["objcopy", "--strip-debug", self.path(program), stripped], check=True)
                strings = run(["strings", "-n", "6", stripped]).stdout
                # A file of the checkout: its top folders, not the build tree (which may lie inside it).
                tops = "|".join(re.escape(n) for n in sorted(os.listdir(SOURCE))
                                if not n.startswith((".", "build")) and n != os.path.basename(os.path.abspath(BUILD)))
                own = re.findall(rf"{re.escape(SOURCE)}/(?:{tops})\b\S*", strings)
                self.assertEqual(own, [])

    def test_the_moved_command_frames_a_folder_with_the_installed_face_detector(self):
        with sandbox() as box:
            elsewhere = box.dirs["home"]
            folder = os.path.join(elsewhere, "team")
            os.mkdir(folder)
            shutil.copy(os.path.join(SOURCE, "tests", "service", "data", "astronaut-portrait.jpg"), folder)
            render = [self.path("bin/vantor"), "render", "--people", folder, "--list", "10", "--out", "team.png"]
            out = run(render, env=box.env, cwd=elsewhere)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertNotIn("cropped at their centre", out.stderr)
            # Without the installed plugin it crops at the centre, and loads no build tree's.
            plugins = glob.glob(os.path.join(self.usr, "lib*", "**", "vantor-faces.so"), recursive=True)
            self.assertEqual(len(plugins), 1, plugins)
            os.rename(plugins[0], plugins[0] + ".aside")
            try:
                out = run(render, env=box.env, cwd=elsewhere)
            finally:
                os.replace(plugins[0] + ".aside", plugins[0])
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn("photos are cropped at their centre: the face detector plugin is not installed", out.stderr)

    def test_the_moved_programs_render_serve_and_open_the_installed_screen(self):
        with sandbox() as box:
            elsewhere = box.dirs["home"]
            out = run([self.path("bin/vantor"), "render", "--list", "10", "--out", "top10.png"],
                      env=box.env, cwd=elsewhere)
            self.assertEqual(out.returncode, 0, out.stderr)
            with Image.open(os.path.join(elsewhere, "top10.png")) as collage:
                self.assertEqual(collage.width, 411)
            # The art drawn for the larger scales is in the installed programs too: no picture is
            # reported missing (the build would enlarge the 1x one).
            out = run([self.path("bin/vantor"), "render", "--list", "10", "--scale", "3", "--out", "top10x3.png"],
                      env=box.env, cwd=elsewhere)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertNotIn("art catalogue", out.stderr)
            self.assertNotIn("@3x: missing", out.stderr)
            with Image.open(os.path.join(elsewhere, "top10x3.png")) as collage:
                self.assertEqual(collage.width, 411 * 3)
            out = run([self.path("bin/vantor-service"), "--help"], env=box.env, cwd=elsewhere)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn("--people", out.stdout)
            out = run([self.path("libexec/vantor/vantor-signin"), "--help"], env=box.env, cwd=elsewhere)
            self.assertEqual((out.returncode, out.stdout.split("\n")[0]), (0, "usage: vantor-signin"), out.stderr)
            # With no command vantor becomes the screen: the installed one, which starts and reports
            # the missing configuration itself (on standard error, and in its window, which stays
            # open for the user to read).
            screen_env = {**box.env, "QT_QPA_PLATFORM": "offscreen"}
            proc = subprocess.Popen([self.path("bin/vantor"), "--config", "missing.conf"], env=screen_env,
                                    cwd=elsewhere, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            told = ""
            try:
                for line in proc.stderr:  # up to the screen's own line (Qt may print before it)
                    if line.startswith("vantor-screen: "):
                        told = line
                        break
            finally:
                proc.terminate()
                proc.communicate(timeout=60)
            self.assertRegex(told, r"^vantor-screen: .*missing\.conf")
            # ... and no other: the installed screen replaced by a script that names itself.
            screen = self.path("libexec/vantor/vantor-screen")
            os.rename(screen, screen + ".real")
            try:
                with open(screen, "w", encoding="utf-8") as f:
                    f.write('#!/bin/sh\necho "installed screen: $*"\n')
                os.chmod(screen, 0o755)
                out = run([self.path("bin/vantor"), "--config", "my.conf"], env=screen_env, cwd=elsewhere)
            finally:
                os.replace(screen + ".real", screen)
            self.assertEqual((out.returncode, out.stdout), (0, "installed screen: --config my.conf\n"), out.stderr)


if __name__ == "__main__":
    unittest.main()
