"""PyVISA (pure-Python backend) drives omx731-sim's simulated generator over its raw socket."""
import subprocess
import sys

import pyvisa

sim = subprocess.Popen([sys.argv[1], "--generator", "0"], stdin=subprocess.PIPE,
                       stdout=subprocess.PIPE, text=True)
try:
    sim.stdout.readline()  # the meter's device
    port = int(sim.stdout.readline())
    generator = pyvisa.ResourceManager("@py").open_resource(
        f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n", write_termination="\n",
        timeout=5000)
    identity = generator.query("*IDN?").split(",")
    assert len(identity) == 4 and "Generator" in identity[1], identity
    generator.write("FREQ 2GHZ")
    assert float(generator.query("FREQ?")) == 2e9
    generator.write("SOUR:FREQ:CW 2.5 GHz;:POW -12.5;:OUTP ON")
    assert generator.query("FREQ?;POW?;OUTP?") == "2500000000;-12.5;1"
    # A value it cannot take changes nothing and is queued as an error, politely.
    generator.write("FREQ 90GHZ")
    assert generator.query("*OPC?") == "1"
    assert float(generator.query("FREQ?")) == 2.5e9
    assert generator.query("SYST:ERR?").startswith("-222,")
    generator.close()
finally:
    sim.stdin.close()
    sim.wait(10)
print("ok")
