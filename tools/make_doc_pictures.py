#!/usr/bin/python3
"""Makes the pictures of docs/looks.md with the real command line against the local service.

    tools/make_doc_pictures.py [--vantor PATH] [--out DIR]   # Debian's python3 with python3-pil

Each picture is a `vantor render` of the demo people, run with no configuration (so against the
local service that `vantor` starts in-process) in throwaway settings folders, so the user's own
style, layout and sign-in are left alone. The collages are then halved and saved as JPEG, to keep
the repository small: the four layouts at Top 25 in style 1, the eleven styles at Top 10 in the
Tall layout. Output is the same on every run with the same build. The ranges are the pictures that
docs/looks.md shows, not the tables: a new style or layout needs no picture here, and gets one by a
longer range below and its row in docs/looks.md (tests/cli checks that the two agree).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "docs", "pictures")
CANDIDATES = ("build-release/src/cli/vantor", "build-test/src/cli/vantor", "build/src/cli/vantor")
SCALE = 0.5
QUALITY = 85

# (file name, render options): the layouts, then the styles.
PICTURES = ([("layout-%d.jpg" % layout, ["--list", "25", "--style", "1", "--layout", str(layout)])
             for layout in range(1, 5)] +
            [("style-%d.jpg" % style, ["--list", "10", "--style", str(style), "--layout", "1"])
             for style in range(1, 12)])


def find_vantor(given):
    if given:
        return given
    for candidate in CANDIDATES:
        path = os.path.join(ROOT, candidate)
        if os.access(path, os.X_OK):
            return path
    sys.exit("no vantor found (tried %s); build it first with scripts/run.sh, or give --vantor PATH"
             % ", ".join(CANDIDATES))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantor", help="the vantor executable (default: the first of %s)" % ", ".join(CANDIDATES))
    parser.add_argument("--out", default=OUT, help="where the pictures go (default: docs/pictures)")
    args = parser.parse_args()
    vantor = find_vantor(args.vantor)
    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="vantor-pictures-")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch}
        for name in ("config", "data", "cache", "runtime"):
            env["XDG_%s_HOME" % name.upper() if name != "runtime" else "XDG_RUNTIME_DIR"] = os.path.join(scratch, name)
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        collage = os.path.join(scratch, "collage.png")
        for name, options in PICTURES:
            subprocess.run([vantor, "render", *options, "--out", collage], env=env, check=True,
                           stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            with Image.open(collage) as image:
                small = image.convert("RGB").resize((round(image.width * SCALE), round(image.height * SCALE)),
                                                    Image.LANCZOS)
            target = os.path.join(args.out, name)
            small.save(target, "JPEG", quality=QUALITY, optimize=True)
            print("%s (%d x %d, %d bytes)" % (os.path.relpath(target, ROOT), small.width, small.height,
                                             os.path.getsize(target)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
