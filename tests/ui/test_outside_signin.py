"""Signing in on the screen against an outside provider, seen and done from outside the app: a
person presses Top 25 (by its accessible name), answers the provider's consent page in the sign-in
helper from the keyboard and gets the collage, and the helper's process is gone afterwards; a
helper killed during the sign-in ends it with its message, and the app goes on to sign in anew.

Run by a11y-session.sh (a private D-Bus session with a keyring, a virtual display and the
accessibility bus)."""
import os
import unittest

from desktop_user import ScreenUser

SCREEN = os.environ["VANTOR_SCREEN_BIN"]
SERVICE = os.environ["VANTOR_SERVICE_BIN"]


class OutsideProvider(unittest.TestCase):
    def setUp(self):
        self.user = ScreenUser(SCREEN, SERVICE)
        self.addCleanup(self.user.stop)
        self.user.close_welcome()

    def test_a_sign_in_on_the_providers_page_shows_the_collage_and_ends_the_helper(self):
        self.assertEqual(self.user.helpers(), [], "a helper before any sign-in")
        self.user.press("Top 25")
        helper = self.user.consent_page()
        self.user.allow(helper)
        places = self.user.collage(25)
        self.assertGreater(places.childCount, 0)
        self.user.no_helper_left()
        self.assertIsNone(self.user.app.poll())

    def test_a_helper_killed_during_the_sign_in_ends_it_with_its_message_and_the_app_goes_on(self):
        self.user.press("Top 25")
        helper = self.user.consent_page()
        self.user.kill(helper)
        self.user.label("Sign-in Failed")
        self.user.label(prefix="Google did not complete the sign-in.")
        self.user.no_helper_left()
        self.assertIsNone(self.user.app.poll(), "the app ended with its helper")
        # The next press signs in anew, in a new helper.
        self.user.press("Tap to Close")
        self.user.press("Top 10")
        again = self.user.consent_page()
        self.assertNotEqual(again, helper)
        self.user.allow(again)
        self.user.collage(10)
        self.user.no_helper_left()


if __name__ == "__main__":
    unittest.main(verbosity=2)
