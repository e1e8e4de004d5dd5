"""The layer check on the real tree, and on small trees that break one rule each."""
import os
import tempfile
import unittest

import check_layers

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def tree(files):
    """A throwaway source tree of {path: text}."""
    box = tempfile.TemporaryDirectory()
    for path, text in files.items():
        full = os.path.join(box.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return box


class Layers(unittest.TestCase):
    def test_the_tree_keeps_the_rules(self):
        self.assertEqual(check_layers.check(ROOT), [])

    def test_an_include_that_runs_up_or_sideways_is_reported(self):
        fine = {
            "src/app/App.cpp": '#include "app/App.h"\n#include "account/People.h"\n#include "core/Run.h"\n',
            "src/collage/Image.h": "#include <vector>\n",
            "service/src/oauth/Authority.cpp": '#include "http/Url.h"\n#include "base/Crypto.h"\n',
            "service/src/Service.cpp": '#include "oauth/Authority.h"\n#include "vantor/service/Service.h"\n',
        }
        with tree(fine) as root:
            self.assertEqual(check_layers.check(root), [])
        cases = [
            ("up", "src/collage/Compose.cpp", '#include "app/App.h"\n', "collage includes app/App.h"),
            ("up from the ports", "src/qt/QtHttp.cpp", '#include "launch/Art.h"\n', "qt includes launch/Art.h"),
            ("sideways between subsystems", "src/account/People.h", '#include "download/Downloader.h"\n',
             "account includes download/Downloader.h"),
            ("sideways between front ends", "src/cli/Session.cpp", '#include "ui/ScreenModel.h"\n',
             "cli includes ui/ScreenModel.h"),
            ("the web view above its place", "src/ui/webview/View.cpp", '#include "ui/ScreenModel.h"\n',
             "ui/webview includes ui/ScreenModel.h"),
            ("up in the service", "service/src/http/HttpServer.cpp", '#include "oauth/Authority.h"\n',
             "http includes oauth/Authority.h"),
            ("a folder without a place", "src/extra/Thing.cpp", '#include "core/Run.h"\n', "in no part"),
        ]
        for name, path, text, said in cases:
            with self.subTest(name), tree(dict(fine, **{path: "// a comment\n" + text})) as root:
                problems = check_layers.check(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(said, problems[0])
                if "in no part" not in said:
                    self.assertIn("%s:2:" % path, problems[0])
                self.assertEqual(check_layers.main(["check_layers.py", root]), 1)


if __name__ == "__main__":
    unittest.main()
