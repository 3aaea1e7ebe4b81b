# SPDX-License-Identifier: MIT
"""Starts twinlode-cli with ARGS, waits for the moment named, sends it a signal (SIGINT,
as Ctrl-C does, unless named) and prints the exit status and standard output.
Usage: interrupt_cli.py SIGNAL-NAME (--at-line TEXT | --at-entry FOLDER) CLI ARGS...
  --at-line TEXT    when a line of its standard error holds TEXT (its progress lines,
                    one per change, as standard error is not a terminal)
  --at-entry FOLDER once FOLDER exists and holds an entry"""
import os
import signal
import subprocess
import sys
import time

signum = getattr(signal, sys.argv[1])
moment, what = sys.argv[2:4]
command = sys.argv[4:]
run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if moment == "--at-line":
    for line in run.stderr:
        if what.encode() in line:
            break
else:
    while run.poll() is None and not (os.path.isdir(what) and os.listdir(what)):
        time.sleep(0.001)
run.send_signal(signum)
try:
    out, _ = run.communicate(timeout=120)
except subprocess.TimeoutExpired:
    run.kill()
    print("timeout")
    sys.exit(1)
print(run.returncode)
sys.stdout.write(out.decode())
