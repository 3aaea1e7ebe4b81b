# SPDX-License-Identifier: MIT
"""Runs twinlode-cli with stderr on a pseudo-terminal, as a person at a terminal
sees it, and prints what the terminal got.
Usage: progress_pty.py CLI START OUTPUT WAIT-FOR [OPTION...]
With WAIT-FOR "-" the run goes to its end; otherwise, once a redrawn line matching
the regular expression WAIT-FOR has been seen, the run is interrupted as Ctrl-C does.
Prints the exit status, then "frame: " and the last whole redrawn line (the one
matched), "newlines: " and the number of line ends the terminal got, then stdout."""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

cli, start, output, wait_for = sys.argv[1:5]
options = sys.argv[5:]
master, slave = pty.openpty()
run = subprocess.Popen([cli] + options + [start, output], stdout=subprocess.PIPE, stderr=slave)
os.close(slave)

seen = b""
frame = b""
interrupted = False
deadline = time.monotonic() + 60
while True:
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other end is closed: the run is over
            break
        if not chunk:
            break
        seen += chunk
        if not interrupted:
            # A frame is what a "go to the start and clear" sequence is followed by,
            # up to the next one.
            frames = [f for f in seen.split(b"\r\x1b[K")[1:-1] if f]
            if frames:
                frame = frames[-1]
            if wait_for != "-" and re.fullmatch(wait_for.encode(), frame):
                run.send_signal(signal.SIGINT)
                interrupted = True
    elif run.poll() is not None:
        break
    if time.monotonic() > deadline:
        run.kill()
        print("timeout")
        sys.stdout.write(seen.decode(errors="replace"))
        sys.exit(1)
out = run.stdout.read()
run.wait()
print(run.returncode)
print("frame: " + frame.decode(errors="replace"))
print("newlines: %d" % seen.count(b"\n"))
sys.stdout.write(out.decode())
