"""A plain serial tool asks the simulated meter for its identity."""

import subprocess
import sys

import serial

sim = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
try:
    device = sim.stdout.readline().decode().strip()
    with serial.Serial(device, 115200, timeout=5) as port:
        port.write(b"*IDN?\n")
        reply = port.readline().decode("ascii", "replace")
    if not reply.startswith("RETURN:IDN "):
        sys.exit("no identity from %s: %r" % (device, reply))
finally:
    sim.stdin.close()  # end of input ends the simulator
    sim.wait(timeout=5)
