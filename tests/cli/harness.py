"""What the end-to-end tests of `vantor` stand on: a sandbox per test (throwaway XDG
folders and a private D-Bus session with an unlocked gnome-keyring), the local service
`vantor-service` on 127.0.0.1, the browser's side of the consent page, and PNG checks."""
import html
import html.parser
import os
import re
import shutil
import subprocess
import tempfile
import urllib.parse

import requests
from PIL import Image, ImageChops

VANTOR = os.environ.get("VANTOR_BIN", "vantor")
SERVICE = os.environ.get("VANTOR_SERVICE_BIN", "vantor-service")
TIMEOUT = 120  # seconds for one command; a hang is a failure, not a wait forever


class Sandbox:
    """Private folders, and (unless keyring=False) a private session bus with an unlocked keyring."""

    def __init__(self, keyring=True):
        self.root = tempfile.mkdtemp(prefix="vantor-e2e-")
        self.dirs = {}
        for name in ("home", "config", "data", "cache", "runtime"):
            path = os.path.join(self.root, name)
            os.mkdir(path, 0o700)
            self.dirs[name] = path
        # Only what a user's shell would have: no Qt or app variable at all.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dirs["home"],
            "XDG_CONFIG_HOME": self.dirs["config"],
            "XDG_DATA_HOME": self.dirs["data"],
            "XDG_CACHE_HOME": self.dirs["cache"],
            "XDG_RUNTIME_DIR": self.dirs["runtime"],
        }
        self.bus = None
        self.services = []
        if keyring:
            self._start_keyring()

    def _start_keyring(self):
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env=self.env, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The daemon leaves with the bus when the sandbox closes.
        out = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="test-password",
                             env=self.env, capture_output=True, text=True, timeout=60, check=True)
        for line in out.stdout.splitlines():
            key, _, value = line.partition("=")
            if key and value:
                self.env[key] = value

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def files(self, folder):
        found = []
        for base, _, names in os.walk(self.dirs[folder]):
            found += [os.path.join(base, n) for n in names]
        return found

    def close(self):
        for service in self.services:
            service.stop()
        if self.bus:
            self.bus.terminate()
            self.bus.wait(timeout=30)
            self.bus.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)


class LocalService:
    """`vantor-service` on an ephemeral loopback port, with the app's configuration for it."""

    def __init__(self, sandbox, *flags):
        self.config = sandbox.path("vantor-%d.conf" % len(sandbox.services))
        self.log_path = sandbox.path("service-%d.log" % len(sandbox.services))
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([SERVICE, "--port", "0", "--write-app-config", self.config, *flags],
                                     stdout=subprocess.PIPE, stderr=self.log, stdin=subprocess.DEVNULL, text=True,
                                     env=sandbox.env)
        self.base = self.proc.stdout.readline().strip()
        if not self.base.startswith("http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("vantor-service did not start: %r" % self.base)
        sandbox.services.append(self)
        self.settings = read_config(self.config)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=30)
        self.proc.stdout.close()
        self.log.close()

    def people(self):
        """The people feed as the app gets it, through a sign-in of the test's own."""
        token = sign_in_directly(self.settings)
        reply = requests.get(self.settings["PEOPLE_URL"], params={"maxResults": 100, "orderBy": "best"},
                             headers={"Authorization": "Bearer " + token}, timeout=30)
        reply.raise_for_status()
        return reply.json()["items"]


def read_config(path):
    settings = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and line[0] not in "#;[" and "=" in line:
                key, _, value = line.partition("=")
                settings[key.strip()] = value.strip()
    return settings


def write_config(path, settings):
    with open(path, "w") as f:
        for key, value in settings.items():
            f.write("%s=%s\n" % (key, value))


class _Forms(html.parser.HTMLParser):
    """The forms of a page with their fields and submit buttons, and its title."""

    def __init__(self):
        super().__init__()
        self.forms = []
        self.title = ""
        self._in_title = False
        self._button = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.forms.append({"action": a.get("action", ""), "method": a.get("method", "get").lower(),
                               "fields": [], "buttons": []})
        elif tag == "title":
            self._in_title = True
        elif self.forms and tag == "input":
            kind = a.get("type", "text").lower()
            if kind == "submit":
                self.forms[-1]["buttons"].append((a.get("name"), a.get("value", ""), a.get("value", "")))
            elif a.get("name"):
                self.forms[-1]["fields"].append((a["name"], a.get("value", "")))
        elif self.forms and tag == "button":
            self._button = [a.get("name"), a.get("value", ""), ""]

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        elif tag == "button" and self._button is not None and self.forms:
            self.forms[-1]["buttons"].append(tuple(self._button))
            self._button = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        if self._button is not None:
            self._button[2] += data


def consent(url, allow=True):
    """Does in a browser what the user does: open the sign-in address, press Allow (or Deny),
    and give back the title of the page that follows."""
    with requests.Session() as session:
        return _consent(session, url, allow)


def _consent(session, url, allow):
    page = session.get(url, timeout=30)
    page.raise_for_status()
    parser = _Forms()
    parser.feed(page.text)
    want = "allow" if allow else "deny"
    for form in parser.forms:
        for name, value, label in form["buttons"]:
            if want in (value + " " + label + " " + (name or "")).lower():
                data = list(form["fields"])
                if name:
                    data.append((name, value))
                target = urllib.parse.urljoin(page.url, form["action"] or page.url)
                if form["method"] == "post":
                    # A browser names the page that sent a form in Origin.
                    origin = "://".join(urllib.parse.urlsplit(page.url)[:2])
                    answer = session.post(target, data=data, headers={"Origin": origin}, timeout=30)
                else:
                    answer = session.get(target, params=data, timeout=30)
                result = _Forms()
                result.feed(answer.text)
                return html.unescape(result.title.strip())
    raise AssertionError("no %s button on the consent page:\n%s" % (want, page.text[:2000]))


def title_fields(title):
    """'Success state=..&code=..' -> {'state': .., 'code': ..}, each value decoded once."""
    _, _, rest = title.partition(" ")
    return {k: urllib.parse.unquote(v) for k, _, v in (p.partition("=") for p in rest.split("&"))}


def sign_in_directly(settings):
    """The test's own sign-in against the service (authorization code with PKCE), for its people."""
    return tokens_directly(settings)["access_token"]


def tokens_directly(settings):
    """The token reply (access and refresh token) of the test's own sign-in against the service."""
    import base64, hashlib, secrets
    verifier = secrets.token_urlsafe(48)
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({
        "response_type": "code", "client_id": settings["APP_ID"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
        "scope": settings["LOGIN_SCOPE"], "state": "test-state", "code_challenge": challenge,
        "code_challenge_method": "S256"})
    fields = title_fields(consent(settings["AUTH_URL"] + "?" + query))
    reply = requests.post(settings["TOKEN_URL"], data={
        "grant_type": "authorization_code", "code": fields["code"], "client_id": settings["APP_ID"],
        "client_secret": settings["APP_SECRET"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
        "code_verifier": verifier}, timeout=30)
    reply.raise_for_status()
    return reply.json()


def run(sandbox, *args, stdin=subprocess.DEVNULL, extra_env=None, cwd=None, closed_stdin=False):
    """Runs `vantor`; with closed_stdin its standard input is not open at all."""
    env = dict(sandbox.env)
    env.update(extra_env or {})
    return subprocess.run([VANTOR, *args], stdin=None if closed_stdin else stdin, capture_output=True, env=env,
                          timeout=TIMEOUT, cwd=cwd or sandbox.root,
                          preexec_fn=(lambda: os.close(0)) if closed_stdin else None)


def run_interactive(sandbox, *args, allow=True, extra_env=None):
    """Runs `vantor` through the terminal sign-in: reads the address it prints on standard error,
    consents on the real page, reads the code from the title and types it in. Gives (process
    result, address); the result's stderr holds all of standard error, the address included."""
    env = dict(sandbox.env)
    env.update(extra_env or {})
    proc = subprocess.Popen([VANTOR, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, cwd=sandbox.root)
    try:
        before = b""
        address = ""
        for line in iter(proc.stderr.readline, b""):
            before += line
            if line.startswith(b"http://") or line.startswith(b"https://"):
                address = line.decode().strip()
                break
        if not address:
            out, err = proc.communicate(timeout=TIMEOUT)
            raise AssertionError("no sign-in address; exit %s\n%s" % (proc.returncode, (before + err).decode()))
        title = consent(address, allow)
        code = title_fields(title).get("code", "") if allow else ""
        out, err = proc.communicate((code + "\n").encode(), timeout=TIMEOUT)
        err = before + err
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err), address


def open_png(path):
    with Image.open(path) as image:
        image.load()
        return image.copy()


def is_opaque(image):
    if image.mode in ("RGB", "L", "P") and "transparency" not in image.info:
        return True
    return image.convert("RGBA").getchannel("A").getextrema() == (255, 255)


def difference_box(a, b):
    """The bounding box (left, top, right, bottom) of the pixels that differ, or None."""
    return ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getbbox()
