"""A person at a desktop, driving the real `vantor-screen` from outside: its controls pressed by
their accessible names over the accessibility bus (AT-SPI), the sign-in helper's page answered from
the keyboard (the X server's own key events, xdotool), and the app's processes read from /proc.

The provider is an outside one: `vantor-service` started as a process of its own, reached through
the configuration file it writes (`--write-app-config`), so the screen shows the provider's sign-in
page in its helper (the embedded service consents by itself).

Needs a private D-Bus session, a virtual X display and the accessibility bus: a11y-session.sh."""
import os
import signal
import subprocess
import tempfile
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def children(pid):
    """The processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] not in ("Z", "X"):
            found.append(int(entry))
    return found


def family(pid):
    """`pid` and every process below it."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children(p))
    return out


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def memory(pid):
    """Proportional and resident set size (MB) of `pid` and every process it started, and their count."""
    pss = rss = 0
    processes = 0
    for p in family(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                rows = dict(line.split(":", 1) for line in f if ":" in line and not line.startswith(" "))
        except OSError:
            continue
        pss += int(rows.get("Pss", "0 kB").split()[0])
        rss += int(rows.get("Rss", "0 kB").split()[0])
        processes += 1
    return {"pss_mb": pss / 1024.0, "rss_mb": rss / 1024.0, "processes": processes}


class Gone(Exception):
    pass


def wait(probe, what, bound=60, alive=None):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if alive is not None and alive.poll() is not None:
            raise Gone("the app ended while waiting for " + what)
        found = probe()
        if found:
            return found
        time.sleep(0.05)
    raise TimeoutError("never found: " + what)


class ScreenUser:
    """The screen against an outside provider; stop() ends both."""

    def __init__(self, screen, service):
        self.scratch = tempfile.mkdtemp(prefix="vantor-outside-")
        config = os.path.join(self.scratch, "provider.conf")
        self.provider = subprocess.Popen([service, "--quiet", "--write-app-config", config],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.app = None
        self.provider.stdout.readline()  # it says its first line once the configuration is written
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1")
        for name in ("config", "data", "cache"):
            os.makedirs(os.path.join(self.scratch, name))
        env.update(XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
                   XDG_DATA_HOME=os.path.join(self.scratch, "data"),
                   XDG_CACHE_HOME=os.path.join(self.scratch, "cache"))
        self.app = subprocess.Popen([screen, "--config", config], env=env, stdin=subprocess.DEVNULL)
        try:
            self.root = self.wait(lambda: self.application(self.app.pid), "the app on the accessibility desktop")
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for process in (self.app, self.provider):
            if process is None:
                continue
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.provider.stdout:
            self.provider.stdout.close()

    def wait(self, probe, what, bound=60):
        return wait(probe, what, bound, self.app)

    @staticmethod
    def application(pid):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    @staticmethod
    def node(root, role, name=None, prefix=None):
        for n in walk(root):
            try:
                if n.getRoleName() != role or not showing(n):
                    continue
                if name is not None and n.name != name:
                    continue
                if prefix is not None and not n.name.startswith(prefix):
                    continue
                return n
            except Exception:
                continue
        return None

    def press(self, name, root=None):
        button = self.wait(lambda: self.node(root or self.root, "push button", name=name), "the button " + name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))

    def label(self, text=None, prefix=None, root=None):
        return self.wait(lambda: self.node(root or self.root, "label", name=text, prefix=prefix),
                         "the text " + (text or prefix))

    def close_welcome(self):
        self.label("Welcome to Vantor+ 1.3")
        self.press("Tap to Close")
        self.wait(lambda: self.node(self.root, "label", name="Welcome to Vantor+ 1.3") is None, "the welcome closing")

    def helpers(self):
        return [p for p in family(self.app.pid) if p != self.app.pid and comm(p) == "vantor-signin"]

    def consent_page(self):
        """Waits for the helper and its window showing the provider's consent page; the helper's pid."""
        helper = self.wait(lambda: (self.helpers() or [None])[0], "the sign-in helper")
        page = self.wait(lambda: self.application(helper), "the helper on the accessibility desktop")
        self.label(prefix="Sign in - ", root=page)  # the page's title in the helper's bar
        return helper

    def keys_to_page(self, helper, *keys):
        """Types into the helper's window, as a person at the keyboard does."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(helper)],
                               capture_output=True, text=True, timeout=30).stdout.split()
        if not found:
            raise TimeoutError("no window of the helper")
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True, timeout=30)
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True, timeout=30)

    def allow(self, helper):
        # The consent page's buttons in their order: Deny, then Allow.
        self.keys_to_page(helper, "Tab", "Tab", "Return")

    def collage(self, size):
        return self.wait(lambda: self.node(self.root, "list", name="Collage of your Top %d" % size),
                         "the collage of the Top %d" % size)

    def no_helper_left(self, bound=30):
        self.wait(lambda: not self.helpers(), "the helper ending", bound)

    def kill(self, pid):
        os.kill(pid, signal.SIGKILL)
