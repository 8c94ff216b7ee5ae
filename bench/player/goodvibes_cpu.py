#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU of goodvibes (a GTK + GStreamer radio player, window shown) while it plays a stream,
# for the side-by-side figures of the player benchmark. Runs goodvibes on a bus of its own
# under the caller's display and sound server, drives it with goodvibes-client, and
# prints the lines the run script reads:
#   RESULT cpu goodvibes-early  X % ...   (the window [settle, settle + seconds])
#   RESULT cpu goodvibes-late   X % ...   (the same length from --late seconds of playing)
#   goodvibes_cpu.py URL SECONDS SETTLE_MS LATE_S MONITOR_SOURCE
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

url, seconds, settle_ms, late_s, source = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
tick = os.sysconf("SC_CLK_TCK")


def tree_ticks(root):
    """CPU ticks of root and its descendants (their reaped children included)."""
    parents, ticks = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(pid)] = int(fields[1])
        ticks[int(pid)] = sum(int(v) for v in fields[11:15])
    total = 0
    for pid, t in ticks.items():
        at = pid
        while at > 1 and at != root:
            at = parents.get(at, 1)
        if at == root:
            total += t
    return total


def heard(timeout_s):
    """Whether the sink's monitor carries sound within the time."""
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        proc = subprocess.Popen(["parec", "-d", source, "--raw", "--format=s16le", "--channels=2", "--rate=48000"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        data = proc.stdout.read(48000 * 4 // 4)
        proc.kill()
        proc.wait()
        samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
        if samples and max(abs(s) for s in samples) > 300:
            return True
    return False


def measure(root, length):
    before, t0 = tree_ticks(root), time.monotonic()
    time.sleep(length)
    return 100.0 * (tree_ticks(root) - before) / tick / (time.monotonic() - t0)


home = tempfile.mkdtemp(prefix="velmoria-goodvibes.")
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
           XDG_CACHE_HOME=f"{home}/cache")
bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE, env=env,
                       text=True)
env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
player = None
status = 1
try:
    player = subprocess.Popen(["goodvibes"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = lambda *a: subprocess.run(["goodvibes-client", *a], env=env, capture_output=True, text=True, timeout=10)
    for _ in range(100):
        if "true" in client("is-running").stdout:
            break
        time.sleep(0.1)
    # Its D-Bus interfaces come a moment after its name.
    for _ in range(100):
        if client("add", url, "bench").returncode == 0:
            break
        time.sleep(0.1)
    client("play", "bench")
    if not heard(15):
        print("goodvibes did not play:", client("current").stdout.strip(), file=sys.stderr)
        sys.exit(1)
    time.sleep(settle_ms / 1000)
    early = measure(player.pid, seconds)
    time.sleep(max(0, late_s - seconds - settle_ms / 1000))
    late = measure(player.pid, seconds)
    if not heard(5):
        print("goodvibes stopped playing", file=sys.stderr)
        sys.exit(1)
    print(f"RESULT cpu goodvibes-early {early:6.1f} % of a core: goodvibes, window shown, radio playing")
    print(f"RESULT cpu goodvibes-late  {late:6.1f} % of a core: the same after {late_s} s of playing")
    status = 0
finally:
    if player:
        player.terminate()
        try:
            player.wait(5)
        except subprocess.TimeoutExpired:
            player.kill()
    bus.terminate()
    bus.wait()
    shutil.rmtree(home, ignore_errors=True)
sys.exit(status)
