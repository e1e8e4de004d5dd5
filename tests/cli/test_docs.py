#!/usr/bin/env python3
"""The README and docs/*.md as a new user meets them after the two commands: every path they
name exists (the programs under build-release/ are looked for in this build, which has the same
layout), and the README's command blocks that use vantor run as written, in a sandbox whose home
holds a folder of photos, with the sign-in page answered as a user would answer it."""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

import harness
from harness import Sandbox, consent, open_png, title_fields
from PIL import Image, ImageChops, ImageStat

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(harness.VANTOR))))
DOCS = [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))

BUILT = re.compile(r"(?<![\w/.-])(?:build|build-release|build-test)/([\w.+-]+(?:/[\w.+-]+)*)")
SOURCE = re.compile(r"(?<![\w/.$~-])((?:scripts|tools|docs|bench|assets|service|src|tests)(?:/[\w.+-]*\w)+)")
LINK = re.compile(r"\]\(([^)#:\s]+)(?:#[^)]*)?\)")
PROGRAMS = ("build-release/src/cli/vantor", "build-release/service/vantor-service")
# The build folders the two commands make; a block may configure more (`cmake -B NAME`) and use them.
MADE = ("build-release", "build-test")
FOLDER = re.compile(r"(?:(?<![\w/.$~-])|(?:--build|--test-dir)\s+)(build[\w-]*)(?:/|\s|$)")
RELEASE = re.compile(r"(?<![\w/.-])build-release/(?:[\w.+-]+/)*([\w.+-]+)")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def code_blocks(text):
    """(language, body) of every fenced block."""
    return re.findall(r"^```(\w*)\n(.*?)^```", text, re.S | re.M)


def command_lines(body):
    lines = []
    for line in body.splitlines():
        line = re.sub(r"\s+#\s.*$", "", line).strip()
        if line and not line.startswith("#"):
            lines.append(line)
    return lines


def opens_the_screen(line):
    return line.startswith("build-release/src/ui/") or line.split(" #")[0].strip() == PROGRAMS[0]


def runnable(language, body):
    """The shell blocks that run vantor or vantor-service from the build, and nothing slow. Those that
    open the screen want a display and a user's clicks (the screen's own tests click through it)."""
    lines = command_lines(body)
    return (language == "sh" and any(l.startswith(PROGRAMS) for l in lines) and
            not any(l.startswith(("bash ", "cmake", "ctest", "apt-get")) or opens_the_screen(l) for l in lines))


def make_photo_folder(folder, count):
    """`count` photos of different colours, a people.csv naming the first two."""
    os.makedirs(folder)
    for i in range(count):
        image = Image.new("RGB", (240, 180), ((i * 70) % 256, (i * 150 + 60) % 256, (255 - i * 20) % 256))
        for x in range(0, 240, 12):  # some structure, so a photo is not one flat colour
            image.paste((255, 255, 255), (x, 0, x + 3, 180))
        image.save(os.path.join(folder, "person_%02d.jpg" % i), quality=90)
    with open(os.path.join(folder, "people.csv"), "w") as f:
        f.write("file,name\nperson_01.jpg,Ada Lovelace\nperson_00.jpg,\"Hopper, Grace\"\n")


def written_by_a_test(rest):
    """Whether a picture of the build folder is one a test writes there (a screenshot exists only
    once its test has run, which need not be before this one)."""
    name = os.path.basename(rest)
    if not name.endswith((".png", ".jpg")):
        return False
    for source in glob.glob(os.path.join(ROOT, "tests", "**", "*"), recursive=True):
        if source.endswith((".cpp", ".h", ".py", ".sh")) and name in read(source):
            return True
    return False


class Docs(unittest.TestCase):
    def test_every_path_the_docs_name_exists(self):
        self.assertIn("-B build-release", read(os.path.join(ROOT, "scripts", "run.sh")))
        self.assertIn("-B build-test", read(os.path.join(ROOT, "scripts", "test.sh")))
        for doc in DOCS:
            text = read(doc)
            with self.subTest(doc=os.path.relpath(doc, ROOT)):
                for rest in set(BUILT.findall(text)):
                    self.assertTrue(os.path.exists(os.path.join(BUILD, rest)) or written_by_a_test(rest),
                                    "no %s in the build" % rest)
                for path in set(SOURCE.findall(text)):
                    self.assertTrue(os.path.exists(os.path.join(ROOT, path)), "no %s in the tree" % path)
                for link in set(LINK.findall(text)):
                    if not link.startswith(("http", "mailto")):
                        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(doc), link)), link)

    def test_every_command_uses_a_build_folder_that_exists_by_then(self):
        # After the two commands a user has build-release/ and build-test/; any other folder
        # must be configured in the same block (a user copies a block, not a page).
        targets = set(re.findall(r"--target ([\w -]+)", read(os.path.join(ROOT, "scripts", "run.sh"))))
        targets = {name for group in targets for name in group.split()}
        for doc in DOCS:
            for language, body in code_blocks(read(doc)):
                configured = set(MADE)
                for line in command_lines(body) if language == "sh" else []:
                    configured.update(re.findall(r"-B\s+(build[\w-]*)", line))
                    for folder in FOLDER.findall(line):
                        self.assertIn(folder, configured, "%s: %s" % (os.path.relpath(doc, ROOT), line))
                    for program in RELEASE.findall(line):
                        self.assertIn(program, targets, "scripts/run.sh does not build %s" % line)

    def test_run_sh_help_says_what_it_does_and_does_nothing(self):
        out = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--help"], capture_output=True,
                             text=True, timeout=30, cwd=ROOT)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith("usage: bash scripts/run.sh"), out.stdout)
        self.assertNotIn("Rendering", out.stdout + out.stderr)

    def test_a_readme_render_that_wants_the_text_writes_its_picture_elsewhere(self):
        # A render writes ./collage.png unless told otherwise, replacing the Top 100 that
        # scripts/run.sh made: an example that keeps only its text names its own picture.
        for language, body in code_blocks(read(DOCS[0])):
            for line in command_lines(body) if language == "sh" else []:
                if re.search(r"vantor render\b", line) and re.search(r"\s>\s*\S", line):
                    with self.subTest(line=line):
                        out = re.search(r"--out(?:\s+|=)(\S+)", line)
                        self.assertIsNotNone(out, "its picture would replace collage.png")
                        self.assertNotEqual(os.path.basename(out.group(1)), "collage.png")
        self.assertIn("A render writes its picture to `collage.png` in the current folder unless `--out`",
                      read(DOCS[0]).replace("\n", " "))

    def test_the_programs_a_documented_tool_runs_are_installed_by_the_scripts(self):
        # A fresh Debian 12 has its required packages only: any other program that a script the
        # docs show runs comes from a package that scripts/install-deps.sh installs.
        named = set()
        for doc in DOCS:
            named.update(p for p in SOURCE.findall(read(doc))
                         if p.endswith(".py") and os.path.isfile(os.path.join(ROOT, p)))
        self.assertIn("bench/service/hostile_bench.py", named)
        installed = read(os.path.join(ROOT, "scripts", "install-deps.sh"))
        call = re.compile(r"subprocess\.(?:run|Popen|check_output|check_call|call)\(\s*\[\s*\"([a-z][\w.+-]*)\"")
        for script in sorted(named):
            for program in sorted(set(call.findall(read(os.path.join(ROOT, script))))):
                with self.subTest(script=script, program=program):
                    found = shutil.which(program)
                    self.assertIsNotNone(found, "%s is not installed" % program)
                    owner = None
                    for path in (found, "/bin/" + program, "/usr/bin/" + program, os.path.realpath(found)):
                        out = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
                        if out.returncode == 0:
                            owner = out.stdout.split(":")[0]
                            break
                    self.assertIsNotNone(owner, "no package holds %s" % found)
                    priority = subprocess.run(["dpkg-query", "-W", "-f=${Priority}", owner], capture_output=True,
                                              text=True).stdout
                    if priority != "required":
                        listed = re.search(r"(?m)^\s+(?:\S+\s+)*%s(?:\s|$)" % re.escape(owner), installed)
                        self.assertTrue(listed, "%s (package %s) is not installed by scripts/install-deps.sh"
                                        % (program, owner))

    def test_a_fresh_configure_finds_everything_it_looks_for(self):
        # What the two commands' configure prints is what a person should read: nothing it cannot
        # find (Qt's package looks for XKB on every configure).
        fresh = tempfile.mkdtemp(prefix="vantor-configure-")
        self.addCleanup(shutil.rmtree, fresh, ignore_errors=True)
        out = subprocess.run(["cmake", "-S", ROOT, "-B", fresh, "-G", "Ninja"], capture_output=True, text=True,
                             timeout=harness.TIMEOUT)
        self.assertEqual(out.returncode, 0, out.stderr)
        said = out.stdout + out.stderr
        self.assertNotRegex(said, r"(?i)could not find", said)
        self.assertNotIn("CMake Warning", said)

    def test_tidy_on_a_clean_file_says_only_what_it_checks(self):
        # clang-tidy counts the compiler warnings it silences ("144 warnings generated.") and
        # run-clang-tidy echoes each file's command line: neither reaches the person who runs it.
        out = subprocess.run(["bash", os.path.join(ROOT, "scripts", "tidy.sh"), BUILD], capture_output=True,
                             text=True, timeout=harness.TIMEOUT, cwd=ROOT,
                             env=dict(os.environ, JOBS="1", TIDY_FILES=r"^src/qt/QtGallery\.cpp$"))
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        said = out.stdout + out.stderr
        self.assertIn("clang-tidy (performance-*) over 1 files, 1 at a time\n", said)
        self.assertNotRegex(said, r"(?m)^\d+ warnings? generated\.$", said)
        self.assertNotRegex(said, r"(?m)^clang-tidy(-\d+)? .* -p=", said)

    def test_the_usage_in_the_readme_is_the_programs(self):
        usage = [body for language, body in code_blocks(read(DOCS[0])) if body.startswith("usage: vantor ")]
        self.assertEqual(len(usage), 1)
        shown = subprocess.run([harness.VANTOR, "--help"], capture_output=True, timeout=harness.TIMEOUT)
        self.assertEqual(shown.returncode, 0)
        self.assertTrue(shown.stdout.decode().startswith(usage[0]), shown.stdout.decode())

    def test_no_shell_block_calls_a_program_that_is_not_on_the_path(self):
        # `vantor` is on the path only once the package is installed: a block that does not install it
        # (or start its user service) first names the built file.
        for doc in DOCS:
            for language, body in code_blocks(read(doc)):
                installed = False
                for line in command_lines(body) if language == "sh" else []:
                    installed = installed or bool(re.match(r"(?:apt|apt-get) install \./vantor_[\w.]+\.deb$|"
                                                           r"systemctl --user enable --now vantor-service$", line))
                    if not installed:
                        self.assertFalse(line.startswith(("vantor ", "vantor-service ")), "%s: %s" % (doc, line))

    def test_the_pictures_are_what_the_program_makes_now(self):
        # The committed script against this build: a changed art, filter or layout shows up here,
        # a rounding step of a kernel (a level or two in a channel) does not.
        pictures = os.path.join(ROOT, "docs", "pictures")
        fresh = tempfile.mkdtemp(prefix="vantor-pictures-")
        self.addCleanup(shutil.rmtree, fresh, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_doc_pictures.py"),
                        "--vantor", harness.VANTOR, "--out", fresh],
                       check=True, stdout=subprocess.DEVNULL, timeout=harness.TIMEOUT)
        self.assertEqual(sorted(os.listdir(fresh)), sorted(os.listdir(pictures)))
        shown = set(re.findall(r"pictures/([\w.-]+\.jpg)", read(os.path.join(ROOT, "docs", "looks.md"))))
        self.assertEqual(shown, set(os.listdir(pictures)), "docs/looks.md shows every picture")
        for name in sorted(os.listdir(fresh)):
            with self.subTest(picture=name), Image.open(os.path.join(pictures, name)) as committed, \
                    Image.open(os.path.join(fresh, name)) as made:
                self.assertEqual(committed.size, made.size)
                difference = ImageStat.Stat(ImageChops.difference(committed.convert("RGB"), made.convert("RGB")))
                self.assertLess(max(difference.mean), 2.0, "run tools/make_doc_pictures.py")

    def test_the_readme_commands_work_as_written(self):
        blocks = [body for language, body in code_blocks(read(DOCS[0])) if runnable(language, body)]
        self.assertGreaterEqual(len(blocks), 2, "the command line and the folder mode")
        box = Sandbox()
        self.addCleanup(box.close)
        make_photo_folder(os.path.join(box.dirs["home"], "team-photos"), 12)
        for body in blocks:
            with self.subTest(block=command_lines(body)[0]):
                result, err = self.run_block(box, body)
                self.assertEqual(result, 0, err)
                for target in re.findall(r"(?:--out|>)\s+([^\s-]\S*)", body):
                    path = os.path.join(box.root, target)
                    self.assertGreater(os.path.getsize(path), 0, target)
                    if target.endswith((".png", ".jpg")):
                        self.assertEqual(open_png(path).width, 411, target)
                    if target.endswith(".txt"):
                        self.assertIn("These are my Top", read(path))

    def run_block(self, box, body):
        """Runs the block with bash as a user's shell would (stopping at the first failure),
        answering a sign-in address on standard error with the consent and the typed code."""
        script = "set -e\n" + re.sub(r"(?<![\w/.-])build-release/", BUILD + "/", body)
        # A group of its own: whatever the block leaves running (a service whose kill never came)
        # is stopped with it.
        proc = subprocess.Popen(["bash", "-c", script], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=box.env, cwd=box.root, start_new_session=True)
        seen = []

        def answer():
            for line in iter(proc.stderr.readline, b""):
                seen.append(line)
                address = line.decode(errors="replace").strip()
                if address.startswith("http") and "/o/oauth2/auth/" in address and "?" in address:
                    code = title_fields(consent(address)).get("code", "")
                    proc.stdin.write((code + "\n").encode())
                    proc.stdin.flush()

        reader = threading.Thread(target=answer)
        reader.start()
        try:
            proc.wait(timeout=harness.TIMEOUT)
        finally:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
            reader.join(timeout=30)
            proc.stdin.close()
            proc.stderr.close()
        return proc.returncode, b"".join(seen).decode(errors="replace")


if __name__ == "__main__":
    unittest.main()
