"""Starts twinlode-cli, waits until it is hashing, presses Ctrl-C (SIGINT) and prints
the exit status and standard output. Usage: interrupt_cli.py CLI START OUTPUT"""
import signal
import subprocess
import sys

cli, start, output = sys.argv[1:4]
run = subprocess.Popen([cli, start, output], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
for line in run.stderr:  # one progress line per change, as stderr is not a terminal
    if b"Step 4/6" in line:
        run.send_signal(signal.SIGINT)
        break
try:
    out, _ = run.communicate(timeout=60)
except subprocess.TimeoutExpired:
    run.kill()
    print("timeout")
    sys.exit(1)
print(run.returncode)
sys.stdout.write(out.decode())
