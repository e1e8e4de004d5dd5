#!/usr/bin/env python3
"""Real OAuth client libraries signing in against the vantor-service executable on 127.0.0.1.

Usage: oauth_clients_test.py PATH-TO-vantor-service
Uses Debian's python3-requests-oauthlib and python3-google-auth-oauthlib.
"""
import html
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

# Plain HTTP is acceptable here: the service listens on the loopback interface only.
os.environ["OAUTHLIB_INSECURE_TRANSPORT"] = "1"

import requests  # noqa: E402
from requests.auth import HTTPBasicAuth  # noqa: E402
from requests_oauthlib import OAuth2Session  # noqa: E402
from google_auth_oauthlib.flow import Flow  # noqa: E402
import google.auth.transport.requests  # noqa: E402

SERVICE = None
OOB = "urn:ietf:wg:oauth:2.0:oob"


class RunningService:
    """vantor-service started as a child process; the base address is the first line it prints."""

    def __init__(self, *args):
        self.dir = tempfile.mkdtemp(prefix="vantor-oauth-test-")
        self.config_file = os.path.join(self.dir, "app.ini")
        self.proc = subprocess.Popen(
            [SERVICE, "--port", "0", "--quiet", "--write-app-config", self.config_file, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        if not ready:
            self.stop()
            raise RuntimeError("vantor-service printed no address")
        self.base = self.proc.stdout.readline().strip()
        if not self.base.startswith("http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("unexpected first line: %r, stderr: %s" % (self.base, self.proc.stderr.read()))
        with open(self.config_file) as f:
            self.config = dict(line.rstrip("\n").split("=", 1) for line in f if line.strip())

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return self.proc.returncode


def origin_of(url):
    """The Origin a browser sends with a form of the page at `url`."""
    parts = urllib.parse.urlsplit(url)
    return parts.scheme + "://" + parts.netloc


def browser_consent(authorization_url, allow=True):
    """What the web view does: load the page, press Allow (or Deny), read the title."""
    with requests.Session() as browser:
        page = browser.get(authorization_url, timeout=30)
        page.raise_for_status()
        reference = re.search(r'name="request" value="([^"]+)"', page.text).group(1)
        reply = browser.post(urllib.parse.urljoin(authorization_url, "/o/oauth2/approval"),
                             data={"request": html.unescape(reference), "decision": "allow" if allow else "deny"},
                             headers={"Origin": origin_of(authorization_url)}, timeout=30)
        reply.raise_for_status()
    return html.unescape(re.search(r"<title>([^<]*)</title>", reply.text).group(1))


def title_values(title):
    """'Success state=a&code=b' -> {'state': 'a', 'code': 'b'}, each value decoded once."""
    kind, _, rest = title.partition(" ")
    values = {}
    for pair in rest.split("&"):
        name, _, value = pair.partition("=")
        values[name] = urllib.parse.unquote(value)
    return kind, values


class OAuthClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = RunningService()
        cls.config = cls.service.config

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def test_app_config_has_the_eight_keys(self):
        self.assertEqual(list(self.config), ["APP_ID", "APP_SECRET", "AUTH_URL", "TOKEN_URL", "LOGIN_SCOPE",
                                             "PEOPLE_URL", "MAKER_URL", "TIPS_URL"])
        self.assertTrue(self.config["AUTH_URL"].startswith(self.service.base))
        self.assertEqual(os.stat(self.service.config_file).st_mode & 0o777, 0o600)

    def sign_in_with_requests_oauthlib(self, basic_auth):
        verifier = "v" * 20 + os.urandom(24).hex()
        import base64
        import hashlib
        challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
        session = OAuth2Session(self.config["APP_ID"], redirect_uri=OOB, scope=[self.config["LOGIN_SCOPE"]])
        self.addCleanup(session.close)
        url, state = session.authorization_url(self.config["AUTH_URL"], code_challenge=challenge,
                                               code_challenge_method="S256", access_type="offline")
        kind, values = title_values(browser_consent(url))
        self.assertEqual(kind, "Success")
        self.assertEqual(values["state"], state)
        self.assertTrue(values["code"].startswith("4/"))
        if basic_auth:  # requests-oauthlib's default: HTTP Basic with the client's id and secret
            token = session.fetch_token(self.config["TOKEN_URL"], code=values["code"],
                                        client_secret=self.config["APP_SECRET"], code_verifier=verifier)
        else:
            token = session.fetch_token(self.config["TOKEN_URL"], code=values["code"], include_client_id=True,
                                        client_secret=self.config["APP_SECRET"], code_verifier=verifier)
        self.assertEqual(token["token_type"], "Bearer")
        self.assertIn("refresh_token", token)
        return session, token

    def test_requests_oauthlib_signs_in_refreshes_and_reads_people(self):
        for basic_auth in (True, False):
            with self.subTest(basic_auth=basic_auth):
                session, token = self.sign_in_with_requests_oauthlib(basic_auth)
                feed = session.get(self.config["PEOPLE_URL"],
                                   params={"maxResults": 100, "orderBy": "best"}, timeout=30)
                self.assertEqual(feed.status_code, 200, feed.text)
                self.assertEqual(len(feed.json()["items"]), 100)

                refreshed = session.refresh_token(self.config["TOKEN_URL"],
                                                  auth=HTTPBasicAuth(self.config["APP_ID"], self.config["APP_SECRET"]))
                self.assertNotEqual(refreshed["access_token"], token["access_token"])
                # Without rotation the refresh answer carries no refresh token; the library keeps the old one.
                self.assertEqual(refreshed["refresh_token"], token["refresh_token"])
                feed = session.get(self.config["PEOPLE_URL"], params={"maxResults": 1, "orderBy": "best"}, timeout=30)
                self.assertEqual(feed.status_code, 200)

    def test_the_verifier_must_match(self):
        session = OAuth2Session(self.config["APP_ID"], redirect_uri=OOB, scope=[self.config["LOGIN_SCOPE"]])
        url, _ = session.authorization_url(self.config["AUTH_URL"], code_challenge="A" * 43,
                                           code_challenge_method="S256")
        _, values = title_values(browser_consent(url))
        reply = requests.post(self.config["TOKEN_URL"], timeout=30, data={
            "grant_type": "authorization_code", "code": values["code"], "client_id": self.config["APP_ID"],
            "client_secret": self.config["APP_SECRET"], "redirect_uri": OOB, "code_verifier": "B" * 43})
        self.assertEqual(reply.status_code, 400)
        self.assertEqual(reply.json()["error"], "invalid_grant")

    def test_google_auth_oauthlib_console_flow(self):
        client_config = {"installed": {
            "client_id": self.config["APP_ID"], "client_secret": self.config["APP_SECRET"],
            "auth_uri": self.config["AUTH_URL"], "token_uri": self.config["TOKEN_URL"], "redirect_uris": [OOB]}}
        flow = Flow.from_client_config(client_config, scopes=[self.config["LOGIN_SCOPE"]], redirect_uri=OOB,
                                       autogenerate_code_verifier=True)
        self.addCleanup(flow.oauth2session.close)
        url, state = flow.authorization_url(prompt="consent")
        self.assertIn("code_challenge_method=S256", url)
        kind, values = title_values(browser_consent(url))
        self.assertEqual((kind, values["state"]), ("Success", state))
        flow.fetch_token(code=values["code"])
        credentials = flow.credentials
        self.assertTrue(credentials.refresh_token)

        people = google.auth.transport.requests.AuthorizedSession(credentials)
        self.addCleanup(people.close)
        feed = people.get(self.config["PEOPLE_URL"], params={"maxResults": 10, "orderBy": "alphabetical"}, timeout=30)
        self.assertEqual(feed.status_code, 200, feed.text)
        names = [p["displayName"] for p in feed.json()["items"]]
        self.assertEqual(names, sorted(names))

        first = credentials.token
        refresher = requests.Session()
        self.addCleanup(refresher.close)
        credentials.refresh(google.auth.transport.requests.Request(refresher))
        self.assertNotEqual(credentials.token, first)
        self.assertEqual(people.get(self.config["PEOPLE_URL"], timeout=30).status_code, 200)

    def test_deny_gives_access_denied(self):
        session = OAuth2Session(self.config["APP_ID"], redirect_uri=OOB, scope=[self.config["LOGIN_SCOPE"]])
        url, state = session.authorization_url(self.config["AUTH_URL"], code_challenge="A" * 43,
                                               code_challenge_method="S256")
        kind, values = title_values(browser_consent(url, allow=False))
        self.assertEqual(kind, "Denied")
        self.assertEqual(values, {"error": "access_denied", "state": state})


def sign_in(config):
    """The whole sign-in with plain requests: the page, Allow, the exchange with the verifier."""
    import base64
    import hashlib
    verifier = os.urandom(32).hex()
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({
        "response_type": "code", "client_id": config["APP_ID"], "redirect_uri": OOB,
        "scope": config["LOGIN_SCOPE"], "code_challenge": challenge, "code_challenge_method": "S256"})
    _, values = title_values(browser_consent(config["AUTH_URL"] + "?" + query))
    reply = requests.post(config["TOKEN_URL"], timeout=30, data={
        "grant_type": "authorization_code", "code": values["code"], "client_id": config["APP_ID"],
        "client_secret": config["APP_SECRET"], "redirect_uri": OOB, "code_verifier": verifier})
    reply.raise_for_status()
    return reply.json()


def people(config, access_token):
    return requests.get(config["PEOPLE_URL"], params={"maxResults": 100, "orderBy": "best"}, timeout=30,
                        headers={"Authorization": "Bearer " + access_token})


class CommandLine(unittest.TestCase):
    def run_service(self, *args):
        return subprocess.run([SERVICE, *args], capture_output=True, text=True, timeout=30)

    def test_bad_arguments_are_refused_with_the_usage(self):
        for args in (["--bogus"], ["--port"], ["--port", "70000"], ["--fault-photo=3"], ["--fault-photo=x:404"],
                     ["--fault-photo=3:teapot"], ["--fault-people=slow"], ["--fault-refresh=yes"],
                     ["--fault-delay=-5"]):
            with self.subTest(args=args):
                result = self.run_service(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: vantor-service", result.stderr)

    def test_what_cannot_serve_stops_with_a_message(self):
        empty = tempfile.mkdtemp(prefix="vantor-empty-")
        self.addCleanup(shutil.rmtree, empty, True)
        result = self.run_service("--people", empty)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no readable", result.stderr)
        taken = RunningService()
        try:
            port = taken.base.rsplit(":", 1)[1]
            result = self.run_service("--port", port)
            self.assertEqual(result.returncode, 1)
            self.assertIn("cannot listen", result.stderr)
        finally:
            taken.stop()

    def test_photo_delay_and_refresh_fault_flags(self):
        service = RunningService("--fault-photo=1:404", "--fault-photo", "2:500", "--fault-photo=3:reset",
                                 "--fault-photo=4:stall", "--fault-photo=5:not-image", "--fault-photo=6:oversized",
                                 "--fault-refresh=invalid-grant", "--fault-delay=20")
        try:
            token = sign_in(service.config)
            items = people(service.config, token["access_token"]).json()["items"]
            url = [item["image"]["url"].replace("?sz=50", "?sz=38") for item in items]
            self.assertEqual(requests.get(url[0], timeout=30).status_code, 200)
            self.assertEqual(requests.get(url[1], timeout=30).status_code, 404)
            self.assertEqual(requests.get(url[2], timeout=30).status_code, 500)
            with self.assertRaises(requests.ConnectionError):
                requests.get(url[3], timeout=30)
            with self.assertRaises((requests.ReadTimeout, requests.ConnectionError)):
                requests.get(url[4], timeout=1).content
            not_image = requests.get(url[5], timeout=30)
            self.assertEqual(not_image.headers["Content-Type"], "image/jpeg")
            self.assertNotEqual(not_image.content[:3], b"\xff\xd8\xff")
            oversized = requests.get(url[6], timeout=30, stream=True)
            self.assertEqual(int(oversized.headers["Content-Length"]), 64 << 20)
            oversized.close()
            refresh = requests.post(service.config["TOKEN_URL"], timeout=30, data={
                "grant_type": "refresh_token", "refresh_token": token["refresh_token"],
                "client_id": service.config["APP_ID"], "client_secret": service.config["APP_SECRET"]})
            self.assertEqual((refresh.status_code, refresh.json()["error"]), (400, "invalid_grant"))
            self.assertGreaterEqual(requests.get(service.base + "/about", timeout=30).elapsed.total_seconds(), 0.02)
        finally:
            self.assertEqual(service.stop(), 0, "stops cleanly with a stalled reply open")

    def test_people_fault_flags(self):
        for kind, check in (("not-json", lambda r: self.assertRaises(ValueError, r.json)),
                            ("no-items", lambda r: self.assertNotIn("items", r.json())),
                            ("empty", lambda r: self.assertEqual(r.json()["items"], []))):
            with self.subTest(kind=kind):
                service = RunningService("--fault-people=" + kind)
                try:
                    reply = people(service.config, sign_in(service.config)["access_token"])
                    self.assertEqual(reply.status_code, 200)
                    check(reply)
                finally:
                    service.stop()


class Stop(unittest.TestCase):
    def test_sigterm_ends_it_while_slow_clients_hold_connections(self):
        import resource
        import signal
        import socket
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 1024)), hard))
        service = RunningService()
        self.addCleanup(service.stop)
        port = int(service.base.rsplit(":", 1)[1])
        held = []
        self.addCleanup(lambda: [s.close() for s in held])
        starts = [b"", b"GET /ab", b"GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a",
                  b"POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 900\r\n\r\ngrant"]
        for i in range(500):
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
            s.sendall(starts[i % len(starts)])
            held.append(s)
        self.assertEqual(requests.get(service.base + "/about", timeout=60).status_code, 200)
        service.proc.send_signal(signal.SIGTERM)
        self.assertEqual(service.proc.wait(timeout=60), 0)
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()


class Restart(unittest.TestCase):
    def test_refresh_token_survives_a_restart_with_state(self):
        state_dir = tempfile.mkdtemp(prefix="vantor-state-test-")
        self.addCleanup(shutil.rmtree, state_dir, True)
        state_file = os.path.join(state_dir, "state.json")
        first = RunningService("--state", state_file)
        try:
            config = first.config
            session = OAuth2Session(config["APP_ID"], redirect_uri=OOB, scope=[config["LOGIN_SCOPE"]])
            self.addCleanup(session.close)
            verifier = "x" * 50
            import base64
            import hashlib
            challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
            url, _ = session.authorization_url(config["AUTH_URL"], code_challenge=challenge,
                                               code_challenge_method="S256")
            _, values = title_values(browser_consent(url))
            token = session.fetch_token(config["TOKEN_URL"], code=values["code"], client_secret=config["APP_SECRET"],
                                        code_verifier=verifier)
        finally:
            self.assertEqual(first.stop(), 0, "a clean stop on SIGTERM")
        self.assertEqual(os.stat(state_file).st_mode & 0o777, 0o600)
        with open(state_file) as f:
            self.assertNotIn(token["refresh_token"], f.read())

        second = RunningService("--state", state_file)
        try:
            config = second.config
            reply = requests.post(config["TOKEN_URL"], timeout=30, data={
                "grant_type": "refresh_token", "refresh_token": token["refresh_token"],
                "client_id": config["APP_ID"], "client_secret": config["APP_SECRET"]})
            self.assertEqual(reply.status_code, 200, reply.text)
            self.assertEqual(reply.headers["Cache-Control"], "no-store")
            people = requests.get(config["PEOPLE_URL"], params={"maxResults": 100, "orderBy": "best"}, timeout=30,
                                  headers={"Authorization": "Bearer " + reply.json()["access_token"]})
            self.assertEqual(people.status_code, 200)
        finally:
            second.stop()


if __name__ == "__main__":
    SERVICE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
