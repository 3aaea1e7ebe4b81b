"""Starts a clean-up by twinlode-cli, waits until its first copy is in the trash, sends
it a signal (SIGINT, as Ctrl-C does) and prints the exit status and standard output.
Usage: interrupt_clean.py CLI REPORT TRASH_INFO_FOLDER"""
import os
import signal
import subprocess
import sys
import time

cli, report, info = sys.argv[1:4]
run = subprocess.Popen([cli, "--trash", report], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
while run.poll() is None and not (os.path.isdir(info) and os.listdir(info)):
    time.sleep(0.001)
run.send_signal(signal.SIGINT)
try:
    out, _ = run.communicate(timeout=120)
except subprocess.TimeoutExpired:
    run.kill()
    print("timeout")
    sys.exit(1)
print(run.returncode)
sys.stdout.write(out.decode())
