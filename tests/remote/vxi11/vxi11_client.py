#!/usr/bin/python3
"""A lab script over VXI-11, as PyVISA users write them, with no termination set.

    vxi11_client.py SCENARIO

Talks through PyVISA's pure-Python backend (Debian's python3-pyvisa-py) to 127.0.0.1, which it
finds through the portmapper, and prints one JSON object with what it got. Request times are
CLOCK_MONOTONIC in microseconds, the clock of the simulator's --states file.
"""
import json
import sys
import time

import pyvisa


def now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


def identity(rm):
    a = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    b = rm.open_resource("TCPIP0::127.0.0.1::inst0::INSTR", timeout=15000)
    return {"a": a.query("*IDN?"), "b": b.query("*IDN?"), "a_again": a.query("*idn?")}


def setting(rm):
    a = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    a.write("FREQ 2.4GHZ")
    result = {"frequency": a.query("FREQ?"), "error": a.query("SYST:ERR?")}
    result["asked_us"] = now_us()
    result["read"] = a.query("READ?")
    result["fetch"] = a.query("FETC?")
    return result


def clear(rm):
    a = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    # A reply left unread: a device clear drops it, so the next read is the next query's.
    a.write("FREQ?")
    a.clear()
    return {"after": a.query("*IDN?")}


def lock(rm):
    a = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    b = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    a.lock(timeout=1000)
    result = {"owner": b.query("SYST:LOCK:OWN?")}
    b.write("FREQ 1GHZ")
    result["b_error"] = b.query("SYST:ERR?")
    try:
        b.lock(timeout=300)
        result["b_lock"] = "granted"
    except pyvisa.errors.VisaIOError as error:
        locked = error.error_code == pyvisa.constants.StatusCode.error_resource_locked
        result["b_lock"] = "locked" if locked else str(error.error_code)
    a.unlock()
    result["owner_after"] = b.query("SYST:LOCK:OWN?")
    b.lock(timeout=1000)
    result["b_lock_after"] = "granted"
    b.unlock()
    return result


def independent(rm):
    # Two links at once: each its own error queue and status registers.
    a = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    b = rm.open_resource("TCPIP::127.0.0.1::INSTR", timeout=15000)
    a.write("BOGUS:COMMAND 1")
    b.write("*ESE 36")
    return {"b_error": b.query("SYST:ERR?"), "a_error": a.query("SYST:ERR?"),
            "a_ese": a.query("*ESE?"), "b_ese": b.query("*ESE?")}


SCENARIOS = {"identity": identity, "setting": setting, "clear": clear, "lock": lock,
             "independent": independent}


def main():
    rm = pyvisa.ResourceManager("@py")
    try:
        print(json.dumps(SCENARIOS[sys.argv[1]](rm)))
    finally:
        rm.close()


if __name__ == "__main__":
    main()
