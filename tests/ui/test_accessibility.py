"""A screen reader's view of the screen: over the accessibility bus (AT-SPI) under a virtual
X display, it reads the welcome message, presses Top 25 by its accessible name, finds the
collage by its description, saves it and shares it, without a mouse.

Run by a11y-session.sh, which gives it a private D-Bus session with a keyring, a virtual
display and the accessibility bus."""
import os
import subprocess
import sys
import time
import unittest

import pyatspi
from desktop_user import showing, walk

SCREEN = os.environ["VANTOR_SCREEN_BIN"]
# Qt names the application on the bus after QGuiApplication::applicationName().
APP_NAMES = {os.path.basename(SCREEN), "vantor"}


class ScreenReader(unittest.TestCase):
    def setUp(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1")
        self.app = subprocess.Popen([SCREEN], env=env, stdin=subprocess.DEVNULL)
        self.addCleanup(self.stop)
        self.root = self.wait(self.find_app, "the app on the accessibility desktop")

    def stop(self):
        self.app.terminate()
        try:
            self.app.wait(10)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name in APP_NAMES:
                return app
        return None

    def wait(self, probe, what, bound=60):
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            self.assertIsNone(self.app.poll(), "the app ended")
            found = probe()
            if found:
                return found
            time.sleep(0.1)
        names = []
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
        except Exception:
            pass
        self.fail("never found: %s (applications on the bus: %s)" % (what, names))

    def node(self, role, name=None, description=None, prefix=None):
        for n in walk(self.root):
            try:
                if n.getRoleName() != role or not showing(n):
                    continue
                if name is not None and n.name != name:
                    continue
                if prefix is not None and not n.name.startswith(prefix):
                    continue
                if description is not None and n.description != description:
                    continue
                return n
            except Exception:
                continue
        return None

    def press(self, name):
        button = self.wait(lambda: self.node("push button", name=name), "the button " + name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names, name)
        action.doAction(names.index("Press"))

    def label(self, text=None, prefix=None):
        return self.wait(lambda: self.node("label", name=text, prefix=prefix), "the text " + (text or prefix))

    def test_make_save_and_share_a_collage_by_ear(self):
        # The first launch's welcome, read from the message window.
        self.label("Welcome to Vantor+ 1.3")
        body = self.label(prefix="Click any list at the top of the screen")
        self.assertIn("'More..' menu", body.name)
        self.press("Tap to Close")
        self.wait(lambda: self.node("label", name="Welcome to Vantor+ 1.3") is None, "the welcome closing")

        # Every control is a button named by its caption.
        for caption in ("Top 10", "Top 25", "Top 50", "Top 100", "More..", "Style", "Layout", "Save", "Share"):
            self.assertIsNotNone(self.node("push button", name=caption), caption)

        self.press("Top 25")
        collage = self.wait(lambda: self.node("list", name="Collage of your Top 25"), "the collage")
        # The collage reads person by person: 25 places named by place and display name.
        places = self.wait(lambda: [n for n in walk(collage) if n.getRoleName() == "list item"] or None,
                           "the collage's places")
        self.assertEqual(len(places), 25)
        for k, place in enumerate(places, 1):
            self.assertRegex(place.name, r"^%d\. \S" % k)
        second, third = places[1].name[3:], places[2].name[3:]

        # A place's action offers to hide the person; the next one takes the place.
        action = places[1].queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names)
        action.doAction(names.index("Press"))
        self.press("Hide " + second)
        self.wait(lambda: self.node("list item", name="2. " + third), "the next person in place 2")
        self.assertIsNone(self.node("list item", prefix="3. " + third))

        self.press("Save")
        self.label("Photo Saved")
        self.label(prefix="Your photo was saved to your gallery.")
        pictures = os.path.join(os.environ["HOME"], "Pictures", "Vantor+")
        self.assertEqual(len([f for f in os.listdir(pictures) if f.endswith(".png")]), 1)
        self.press("Tap to Close")

        self.press("Share")
        self.press("With Names")
        self.label("My Top 25")
        text = self.label(prefix="These are my Top 25 followers and friends on Google+!")
        self.assertIn("\n1.) ", text.name)
        # The places are named by the people the share text lists, place for place.
        shared = ["%s. %s" % tuple(line.split(".) ", 1)) for line in text.name.splitlines() if ".) " in line]
        self.assertEqual(len(shared), 25)
        heard = [n.name for n in walk(collage) if n.getRoleName() == "list item"]
        self.assertEqual(heard, shared)
        self.press("Done")


if __name__ == "__main__":
    unittest.main(verbosity=2)
