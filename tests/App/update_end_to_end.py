#!/usr/bin/env python3
"""The self-updater end to end, as a person uses it.

A bundle of Nimbrel 1.0.0 is built with scripts/bundle (trusting a key made for this run) and
unpacked in a writable folder; a loopback server announces 1.1.0. In a real window under Xvfb
the "Check for Updates..." command opens the update window and Return chooses "Install
Update": the application downloads, verifies and quits, the installer replaces the bundle and
starts it again, and the running bundle's Info.plist says 1.1.0. The same flow with a release
signed by another key stops with the verification message and leaves the installed bundle as
it was.

usage: update_end_to_end.py SOURCE_ROOT BUNDLE_BUILD_DIR [SCREENSHOT_DIR]
Exit status 77 means a tool it needs is missing (a skip outside CI).
"""

import hashlib
import http.server
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

SKIP = 77


def log(message):
    print(f"[update-e2e] {message}", flush=True)


def run(arguments, **options):
    return subprocess.run(arguments, check=True, **options)


def require(tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        message = "missing " + ", ".join(missing) + " (scripts/setup installs them)"
        if os.environ.get("CI") == "true":
            log("required under CI: " + message)
            sys.exit(1)
        log("skipped: " + message)
        sys.exit(SKIP)


def make_key(path):
    run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", path], stdout=subprocess.DEVNULL)
    der = run(["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER"],
              stdout=subprocess.PIPE).stdout
    return der[-32:].hex()


def zip_bundle(bundle, archive):
    """Zips Nimbrel.app with its folders, links and modes, as a release archive holds it."""
    base = os.path.dirname(bundle)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for folder, folders, files in os.walk(bundle):
            for name in sorted(folders) + sorted(files):
                path = os.path.join(folder, name)
                info = os.lstat(path)
                entry = zipfile.ZipInfo(os.path.relpath(path, base) + ("/" if stat.S_ISDIR(info.st_mode) else ""))
                entry.create_system = 3
                entry.external_attr = (info.st_mode & 0xFFFF) << 16
                if stat.S_ISLNK(info.st_mode):
                    out.writestr(entry, os.readlink(path))
                elif stat.S_ISDIR(info.st_mode):
                    out.writestr(entry, b"")
                else:
                    with open(path, "rb") as data:
                        out.writestr(entry, data.read())


def set_version(bundle, old, new):
    plist = os.path.join(bundle, "Contents", "Info.plist")
    with open(plist) as file:
        text = file.read()
    with open(plist, "w") as file:
        file.write(text.replace(f"<string>{old}</string>", f"<string>{new}</string>"))


def version_of(bundle):
    with open(os.path.join(bundle, "Contents", "Info.plist")) as file:
        text = file.read()
    marker = "<key>CFBundleShortVersionString</key>"
    after = text[text.index(marker) + len(marker):]
    return after[after.index("<string>") + 8:after.index("</string>")]


def tree_of(folder):
    found = []
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            digest = ""
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as data:
                    digest = hashlib.sha256(data.read()).hexdigest()
            found.append((os.path.relpath(path, folder), info.st_mode, digest))
    return sorted(found)


def processes_running(executable):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


class Display:
    """An Xvfb display of its own: NIMBREL_E2E_DISPLAY (such as :200) when set, else the first
    free number."""

    def __init__(self):
        arguments = ["-screen", "0", "1280x900x24", "-nolisten", "tcp"]
        chosen = os.environ.get("NIMBREL_E2E_DISPLAY")
        if chosen:
            self.name = chosen
            self.process = subprocess.Popen(["Xvfb", chosen, *arguments],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            socket = "/tmp/.X11-unix/X" + chosen.lstrip(":").split(".")[0]
            wait_for(lambda: os.path.exists(socket) or self.process.poll() is not None, 30,
                     f"the display {chosen}")
            if self.process.poll() is not None:
                raise AssertionError(f"Xvfb could not open the display {chosen}")
            return
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), *arguments],
                                        pass_fds=[write], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.name = ":" + numbers.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class Feed:
    """A loopback server for the feed and the archive."""

    def __init__(self, folder):
        feed = self
        self.archives_served = 0

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *arguments):
                super().__init__(*arguments, directory=folder)

            def do_GET(self):
                super().do_GET()
                if self.path.endswith(".zip"):
                    feed.archives_served += 1

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


class Scenario:
    def __init__(self, work, display, codesign, installed_template, release, key_pem):
        self.work = work
        self.display = display
        os.makedirs(work)
        self.apps = os.path.join(work, "Applications")
        self.bundle = os.path.join(self.apps, "Nimbrel.app")
        self.executable = os.path.join(self.bundle, "Contents", "Linux", "nimbrel")
        shutil.copytree(installed_template, self.bundle, symlinks=True)
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)

        serve = os.path.join(work, "serve")
        os.makedirs(serve)
        shutil.copytree(release, os.path.join(work, "release", "Nimbrel.app"), symlinks=True)
        release_bundle = os.path.join(work, "release", "Nimbrel.app")
        run([codesign, release_bundle, key_pem], stdout=subprocess.DEVNULL)
        archive = os.path.join(serve, "Nimbrel-1.1.0.zip")
        zip_bundle(release_bundle, archive)
        with open(archive, "rb") as data:
            digest = hashlib.sha256(data.read()).hexdigest()
        self.feed = Feed(serve)
        with open(os.path.join(serve, "latest.json"), "w") as feed:
            json.dump({"version": "1.1.0", "notes": "## New in 1.1\n- Faster scans",
                       "url": self.feed.url + "/Nimbrel-1.1.0.zip", "sha256": digest,
                       "size": os.path.getsize(archive)}, feed)

        self.environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": display.name,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "NIMBREL_UPDATE_FEED": self.feed.url + "/latest.json",
            "LANG": "C.UTF-8",
        }
        if "DBUS_SESSION_BUS_ADDRESS" in os.environ:
            self.environment["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, check=False,
                              stdout=subprocess.PIPE, text=True).stdout.split()

    def window(self, name):
        return wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", name), 30,
                        f"the window named {name}")[0]

    def screenshot(self, path):
        if path:
            subprocess.run(["import", "-display", self.display.name, "-window", "root", path],
                           check=False)

    def install_from_the_update_window(self, screenshots, prefix):
        app = subprocess.Popen([self.executable], env=self.environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        main = self.window("^Nimbrel")
        self.xdotool("windowfocus", "--sync", main)
        # The first menu is "Nimbrel": About, then "Check for Updates...".
        self.xdotool("key", "--delay", "150", "alt+n", "Down", "Return")
        update = self.window("^Software Update$")
        self.xdotool("windowfocus", "--sync", update)
        time.sleep(1.5)  # the check answers from the loopback feed
        self.screenshot(screenshots and os.path.join(screenshots, prefix + "-offer.png"))
        self.xdotool("key", "Return")
        return app

    def close(self):
        for pid in processes_running(self.executable):
            os.kill(pid, signal.SIGTERM)
        self.feed.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, bundle_build = sys.argv[1], sys.argv[2]
    screenshots = sys.argv[3] if len(sys.argv) > 3 else None
    if os.environ.get("CI") != "true" and os.environ.get("NIMBREL_E2E") != "1":
        log("skipped: it builds the application a second time; NIMBREL_E2E=1 runs it")
        return SKIP
    require(["Xvfb", "xdotool", "openssl", "cmake", "ninja"])

    work = tempfile.mkdtemp(prefix="nimbrel-update-e2e-")
    display = Display()
    try:
        maker_key = os.path.join(work, "maker.pem")
        other_key = os.path.join(work, "other.pem")
        maker_public = make_key(maker_key)
        make_key(other_key)

        log("building a bundle of 1.0.0 that trusts this run's key")
        environment = dict(os.environ, NIMBREL_UPDATE_PUBLIC_KEY=maker_public,
                           NIMBREL_BUNDLE_BUILD_DIR=bundle_build)
        run([os.path.join(source, "scripts", "bundle"), os.path.join(work, "built"), "1.0.0"],
            env=environment, stdout=subprocess.DEVNULL)
        built = os.path.join(work, "built", "Nimbrel.app")
        codesign = os.path.join(bundle_build, "tools", "codesign", "nimbrel-codesign")
        run([codesign, built, maker_key], stdout=subprocess.DEVNULL)
        release = os.path.join(work, "release-template", "Nimbrel.app")
        shutil.copytree(built, release, symlinks=True)
        set_version(release, "1.0.0", "1.1.0")

        log("installing 1.1.0 signed by the maker")
        good = Scenario(os.path.join(work, "good"), display, codesign, built, release, maker_key)
        try:
            app = good.install_from_the_update_window(screenshots, "good")
            app.wait(timeout=60)
            wait_for(lambda: version_of(good.bundle) == "1.1.0", 30, "Info.plist to say 1.1.0")
            relaunched = wait_for(lambda: processes_running(good.executable), 30,
                                  "the application to start again")
            good.window("^Nimbrel")
            good.screenshot(screenshots and os.path.join(screenshots, "good-relaunched.png"))
            leftovers = [name for name in os.listdir(good.apps) if name != "Nimbrel.app"]
            assert not leftovers, f"left beside the bundle: {leftovers}"
            updates = os.path.join(good.home, ".cache", "Nimbrel", "Updates")
            assert not [n for n in os.listdir(updates) if n.startswith("nimbrel-")], \
                f"the work folder or script stayed: {os.listdir(updates)}"
            log(f"replaced and started again as 1.1.0 (process {relaunched[0]})")
        finally:
            good.close()

        log("refusing 1.1.0 signed by another key")
        bad = Scenario(os.path.join(work, "bad"), display, codesign, built, release, other_key)
        try:
            before = tree_of(bad.bundle)
            app = bad.install_from_the_update_window(screenshots, "bad")
            wait_for(lambda: bad.feed.archives_served == 1, 30, "the archive to be downloaded")
            wait_for(lambda: not os.path.exists(os.path.join(
                bad.home, ".cache", "Nimbrel", "Updates", f"nimbrel-update-1.1.0-{app.pid}")), 30,
                "the refused download to be removed")
            time.sleep(3)
            bad.screenshot(screenshots and os.path.join(screenshots, "bad-refused.png"))
            assert app.poll() is None, "the application quit for a release it refused"
            assert tree_of(bad.bundle) == before, "the installed bundle changed"
            assert version_of(bad.bundle) == "1.0.0"
            log("stopped at the signature; the installed bundle is untouched")
            app.terminate()
            app.wait(timeout=20)
        finally:
            bad.close()
        return 0
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
