"""Starts twinlode-cli, waits until it is hashing, sends it a signal (SIGINT, as
Ctrl-C does, unless named) and prints the exit status and standard output.
Usage: interrupt_cli.py CLI START OUTPUT [SIGNAL-NAME]"""
import signal
import subprocess
import sys

cli, start, output = sys.argv[1:4]
signum = getattr(signal, sys.argv[4] if len(sys.argv) > 4 else "SIGINT")
run = subprocess.Popen([cli, start, output], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
for line in run.stderr:  # one progress line per change, as stderr is not a terminal
    if b"Step 4/6" in line:
        run.send_signal(signum)
        break
try:
    out, _ = run.communicate(timeout=60)
except subprocess.TimeoutExpired:
    run.kill()
    print("timeout")
    sys.exit(1)
print(run.returncode)
sys.stdout.write(out.decode())
