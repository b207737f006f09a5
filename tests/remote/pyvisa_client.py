#!/usr/bin/python3
"""A lab script as PyVISA users write them, against the SCPI server of a running program.

    pyvisa_client.py PORT SCENARIO

Talks through PyVISA's pure-Python backend (Debian's python3-pyvisa-py), resource
TCPIP::127.0.0.1::PORT::SOCKET, and prints one JSON object with what it got; the test that runs
it compares that with what the simulated instrument sent. Request times are CLOCK_MONOTONIC in
microseconds, the clock of the simulator's --states file.
"""
import json
import socket
import sys
import time

import pyvisa


def now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


def open_session(rm, port):
    return rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                            write_termination="\n", timeout=15000)


def identity(rm, port):
    # Two sessions at once, each asked in turn while the other stays open.
    a, b = open_session(rm, port), open_session(rm, port)
    return {"a": a.query("*IDN?"), "b": b.query("*IDN?"), "a_again": a.query("*idn?")}


def setting(rm, port):
    a, b = open_session(rm, port), open_session(rm, port)
    a.write("SENS:FREQ 2.4GHZ")
    result = {"frequency_a": a.query("FREQ?"), "frequency_b": b.query("sense:frequency?"),
              "error_a": a.query("SYST:ERR?")}
    reads = []
    for _ in range(3):
        asked = now_us()
        reads.append({"asked_us": asked, "value": a.query("READ?")})
    result["reads"] = reads
    result["fetch"] = b.query("FETC?")
    # A frequency the meter cannot take is refused before it is sent.
    a.write("FREQ 41GHZ")
    result["range_error"] = a.query("SYST:ERR?")
    return result


def errors(rm, port):
    a, b = open_session(rm, port), open_session(rm, port)
    a.write("BOGUS:COMMAND 1")
    return {"b": b.query("SYST:ERR?"), "a": a.query("SYST:ERR?"), "a_after": a.query("SYST:ERR?"),
            "esr_a": a.query("*ESR?"), "esr_b": b.query("*ESR?")}


def lock(rm, port):
    a, b = open_session(rm, port), open_session(rm, port)
    result = {"a_request": a.query("SYST:LOCK:REQ?"), "b_request": b.query("SYST:LOCK:REQ?"),
              "b_owner": b.query("SYST:LOCK:OWN?")}
    b.write("AVER:COUN 4")
    result["b_error"] = b.query("SYST:ERR?")
    result["b_count"] = b.query("AVER:COUN?")
    # The holder's setting goes through; the one refused before it never reached the meter.
    a.write("AVER:COUN 8")
    result["a_count"] = a.query("AVER:COUN?;*OPC?")
    a.close()
    # Its disconnect released the lock.
    deadline = time.monotonic() + 10
    while True:
        granted = b.query("SYST:LOCK:REQ?")
        if granted == "1" or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    result["b_after_close"] = granted
    b.write("SYST:LOCK:REL")
    result["b_owner_after"] = b.query("SYST:LOCK:OWN?")
    return result


def long_line(rm, port):
    a = open_session(rm, port)
    a.write_raw(b"FREQ " + b"9" * 100 * 1024 + b"\n")
    return {"error": a.query("SYST:ERR?"), "identity": a.query("*IDN?"),
            "frequency": a.query("FREQ?")}


def never_reads(rm, port):
    # A client that sends query after query and never reads a reply.
    stuck = socket.create_connection(("127.0.0.1", port))
    stuck.setblocking(False)
    sent = 0
    chunk = b"*IDN?\n" * 1000
    deadline = time.monotonic() + 10
    while sent < 4 * 1024 * 1024 and time.monotonic() < deadline:
        try:
            sent += stuck.send(chunk)
        except BlockingIOError:
            break
    a = open_session(rm, port)
    reads = []
    for _ in range(4):
        asked = now_us()
        reads.append({"asked_us": asked, "value": a.query("READ?")})
    result = {"stuck_sent": sent, "reads": reads, "identity": a.query("*IDN?")}
    stuck.close()
    return result


def refused(rm, port):
    # The instrument answers settings with a refusal: its answer is in the error text.
    a = open_session(rm, port)
    a.write("CORR:OFFS 3 DB")
    return {"error": a.query("SYST:ERR?"), "offset": a.query("CORR:OFFS?"),
            "esr": a.query("*ESR?")}


def zero(rm, port):
    # A zero that fails, then one that succeeds: *OPC? waits for each result.
    a = open_session(rm, port)
    failed = a.query("CAL:ZERO:AUTO ONCE;*OPC?;*ESR?")
    error = a.query("SYST:ERR?")
    asked = now_us()
    done = a.query("CAL:ZERO:AUTO ONCE;*OPC?;*ESR?;SYST:ERR?")
    return {"failed": failed, "error": error, "asked_us": asked, "done": done,
            "done_us": now_us(), "read": a.query("READ?")}


def half_close(rm, port):
    # As "nc -N" does: the request, then the sending side shut while the zero runs on.
    raw = socket.create_connection(("127.0.0.1", port))
    raw.settimeout(30)
    asked = now_us()
    raw.sendall(b"CAL:ZERO:AUTO ONCE;*OPC?\n*IDN?\n")
    raw.shutdown(socket.SHUT_WR)
    got = b""
    while True:
        chunk = raw.recv(4096)
        if not chunk:
            break
        got += chunk
    result = {"replies": got.decode("latin-1"), "asked_us": asked, "closed_us": now_us()}
    raw.close()
    return result


def limits(rm, port):
    a = open_session(rm, port)
    return {"frequency_max": a.query("FREQ? MAX"), "offset_min": a.query("CORR:OFFS? MIN")}


def watts(rm, port):
    # Readings in the power unit the instrument reports: watts, then dBm again.
    a = open_session(rm, port)
    a.write("UNIT:POW W")
    result = {"unit": a.query("UNIT:POW?"), "asked_us": now_us(), "read": a.query("READ?"),
              "fetch": a.query("FETC?")}
    a.write("UNIT:POW DBM")
    result["unit_after"] = a.query("UNIT:POW?")
    result["asked_after_us"] = now_us()
    result["read_after"] = a.query("READ?")
    return result


SCENARIOS = {"identity": identity, "setting": setting, "errors": errors, "lock": lock,
             "long_line": long_line, "never_reads": never_reads, "refused": refused,
             "zero": zero, "half_close": half_close, "limits": limits, "watts": watts}


def main():
    port, scenario = int(sys.argv[1]), sys.argv[2]
    rm = pyvisa.ResourceManager("@py")
    try:
        print(json.dumps(SCENARIOS[scenario](rm, port)))
    finally:
        rm.close()


if __name__ == "__main__":
    main()
