#!/usr/bin/env python3
"""stops-on-signal.py PROGRAM ASSETS FOLDER: a headless flight over the Endless City, asked for an
export and the statistics, is sent SIGINT and then (a second run) SIGTERM after a few seconds. Each
run must end like closing the window: the export written whole, the statistics printed with the
generator stopped, no temporary file left, and the exit status 128 + the signal. The program is
started with both signals at their defaults, as from a terminal (a shell's background job would
have SIGINT ignored)."""
import os
import signal
import subprocess
import sys
import time

program, assets, folder = sys.argv[1:4]
os.makedirs(folder, exist_ok=True)
failures = []
for sent in (signal.SIGINT, signal.SIGTERM):
    export = os.path.join(folder, f"city-{sent.name}.glb")
    if os.path.exists(export):
        os.remove(export)
    run = subprocess.Popen(
        [program, "--headless", "--scene", "Endless City", "--frames", "100000", "--fixed-dt", "0.02",
         "--width", "160", "--height", "90", "--assets", assets, "--export-glb", export, "--city-stats",
         "--log-level", "warning"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGTERM)])
    time.sleep(4)
    run.send_signal(sent)
    try:
        out, err = run.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        run.kill()
        out, err = run.communicate()
        failures.append(f"{sent.name}: the run did not end")
    out, err = out.decode(), err.decode()
    expected = 128 + sent.value
    print(f"{sent.name}: exit status {run.returncode}")
    print(out[-400:])
    if run.returncode != expected:
        failures.append(f"{sent.name}: exit status {run.returncode}, not {expected}: {err[-400:]}")
    if "Endless City flight:" not in out or "(generator stopped)" not in out:
        failures.append(f"{sent.name}: no statistics with the generator stopped")
    if not os.path.exists(export):
        failures.append(f"{sent.name}: no export")
    else:
        with open(export, "rb") as file:
            data = file.read()
        # The glb header holds the total length.
        if data[:4] != b"glTF" or int.from_bytes(data[8:12], "little") != len(data):
            failures.append(f"{sent.name}: the export is not a whole glb file")
    left = [name for name in os.listdir(folder) if name.startswith(".")]
    if left:
        failures.append(f"{sent.name}: left behind: {left}")
for failure in failures:
    print("stops-on-signal:", failure)
sys.exit(1 if failures else 0)
