"""brelk sim through pySerial, as a user's script drives it: the RFC 2217 client
(every COM-PORT-OPTION command, its answers checked byte for byte) and a plain serial
port on brelk sim --pty.

    python3 PySerialTest.py BRELK [unittest arguments, such as Rfc2217 or Pty]

Every brelk sim a test starts is ended by the test, also when it fails, and by the
system if this script dies first.
"""

import ctypes
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest
import warnings

import serial
import serial.rfc2217 as rfc

BRELK = None
# pySerial 3.5 names its reader thread the old way; that is not ours to mend.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="serial")

IAC, SB, SE = 255, 250, 240
COM_PORT = 44
SERVER = 100
SIGNATURE, SET_BAUDRATE, SET_DATASIZE, SET_PARITY, SET_STOPSIZE, SET_CONTROL = 0, 1, 2, 3, 4, 5
NOTIFY_LINESTATE, NOTIFY_MODEMSTATE, FLOWCONTROL_SUSPEND, FLOWCONTROL_RESUME = 6, 7, 8, 9
SET_LINESTATE_MASK, SET_MODEMSTATE_MASK, PURGE_DATA = 10, 11, 12
CTS, DSR, DELTA_DSR = 0x10, 0x20, 0x02
START_LOAD = 0x0F
END_LOAD = 0x50          # and the firmware's revision in the low nibble
DEBUG_REQUEST = 0x0E
QUIET = 0.3              # how long nothing must come where nothing is due


def _die_with_parent():
    # PR_SET_PDEATHSIG: a brelk sim outlives no test run, however the run ends.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)


class BrelkSim:
    """brelk sim as a child process; its first line of output is where it serves."""

    def __init__(self, *args):
        self.process = subprocess.Popen([BRELK, "sim", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=_die_with_parent)
        self.line = self.process.stdout.readline().decode().strip()
        if not self.line:
            self.stop()
            raise RuntimeError("brelk sim said nothing: " + self.process.stderr.read().decode())

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


class RecordingSerial(rfc.Serial):
    """pySerial's RFC 2217 client, keeping every COM-PORT-OPTION the server sends."""

    def __init__(self, *args, **kwargs):
        self.received = []
        self.arrived = threading.Condition()
        super().__init__(*args, **kwargs)

    def _telnet_process_subnegotiation(self, suboption):
        if suboption[0:1] == rfc.COM_PORT_OPTION:
            with self.arrived:
                self.received.append(bytes(suboption[1:]))
                self.arrived.notify_all()
        super()._telnet_process_subnegotiation(suboption)

    def forget(self):
        with self.arrived:
            self.received.clear()

    def wait_for(self, code, timeout=2.0):
        """The first command with this code the server sent since forget(), or None."""
        end = time.monotonic() + timeout
        with self.arrived:
            while True:
                for r in self.received:
                    if r[0] == code:
                        return r
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.arrived.wait(left)

    def ask(self, command, value=b""):
        """Sends a COM-PORT-OPTION command and returns the server's answer (its code first)."""
        self.forget()
        self.rfc2217_send_subnegotiation(bytes([command]), value)
        return self.wait_for(SERVER + command)


class Rfc2217(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = BrelkSim("--listen", "127.0.0.1:0")
        cls.addClassCleanup(cls.sim.stop)
        cls.url = cls.sim.line[cls.sim.line.index("rfc2217://"):]

    def open(self, url=None, **settings):
        port = RecordingSerial(url or self.url, timeout=1, **settings)
        self.addCleanup(port.close)
        return port

    def test_opening_sets_and_reports_the_line(self):
        port = self.open(baudrate=28800)
        answers = [r for r in port.received if r[0] != SERVER + NOTIFY_MODEMSTATE]
        self.assertEqual(answers, [
            bytes([SERVER + SET_BAUDRATE, 0, 0, 0x70, 0x80]),
            bytes([SERVER + SET_DATASIZE, 8]),
            bytes([SERVER + SET_PARITY, 1]),
            bytes([SERVER + SET_STOPSIZE, 1]),
            bytes([SERVER + SET_CONTROL, 1]),     # no flow control
            bytes([SERVER + SET_CONTROL, 8]),     # DTR on
            bytes([SERVER + SET_CONTROL, 11]),    # RTS on
            bytes([SERVER + PURGE_DATA, 1]),
            bytes([SERVER + PURGE_DATA, 2]),
        ])
        # The lines once the option is agreed (CTS), then DSR following RTS.
        self.assertEqual([r for r in port.received if r[0] == SERVER + NOTIFY_MODEMSTATE],
                         [bytes([SERVER + NOTIFY_MODEMSTATE, CTS]),
                          bytes([SERVER + NOTIFY_MODEMSTATE, CTS | DSR | DELTA_DSR])])

    def test_a_supported_rate_is_kept_and_reported(self):
        port = self.open(baudrate=28800)
        for rate in (9600, 115200, 4000000, 300, 14400):
            with self.subTest(rate=rate):
                port.baudrate = rate   # pySerial checks the answer: a refusal raises
                self.assertEqual(port.ask(SET_BAUDRATE, b"\0\0\0\0"),
                                 bytes([SERVER + SET_BAUDRATE]) + rate.to_bytes(4, "big"))

    def test_a_setting_the_line_cannot_take_is_refused_with_the_one_it_keeps(self):
        port = self.open(baudrate=9600)
        cases = [
            ("baudrate", 123, bytes([SERVER + SET_BAUDRATE, 0, 0, 0x25, 0x80])),
            ("baudrate", 50, bytes([SERVER + SET_BAUDRATE, 0, 0, 0x25, 0x80])),
            ("baudrate", 4000001, bytes([SERVER + SET_BAUDRATE, 0, 0, 0x25, 0x80])),
            ("bytesize", serial.SEVENBITS, bytes([SERVER + SET_DATASIZE, 8])),
            ("bytesize", serial.FIVEBITS, bytes([SERVER + SET_DATASIZE, 8])),
            ("parity", serial.PARITY_EVEN, bytes([SERVER + SET_PARITY, 1])),
            ("parity", serial.PARITY_SPACE, bytes([SERVER + SET_PARITY, 1])),
            ("stopbits", serial.STOPBITS_TWO, bytes([SERVER + SET_STOPSIZE, 1])),
            ("stopbits", serial.STOPBITS_ONE_POINT_FIVE, bytes([SERVER + SET_STOPSIZE, 1])),
            ("xonxoff", True, bytes([SERVER + SET_CONTROL, 1])),
            ("rtscts", True, bytes([SERVER + SET_CONTROL, 1])),
        ]
        for name, value, kept in cases:
            with self.subTest(name=name, value=value):
                before = getattr(port, name)
                port.forget()
                with self.assertRaisesRegex(ValueError, "remote rejected"):
                    setattr(port, name, value)
                self.assertIn(kept, port.received)
                # pySerial keeps what it asked for: set it back for the next case.
                port._baudrate, port._bytesize, port._parity = 9600, serial.EIGHTBITS, serial.PARITY_NONE
                port._stopbits, port._xonxoff, port._rtscts = serial.STOPBITS_ONE, False, False
                self.assertEqual(getattr(port, name), before)
        # Each question gets what the line kept.
        self.assertEqual(port.ask(SET_BAUDRATE, b"\0\0\0\0"), bytes([SERVER + SET_BAUDRATE, 0, 0, 0x25, 0x80]))
        self.assertEqual(port.ask(SET_DATASIZE, b"\0"), bytes([SERVER + SET_DATASIZE, 8]))
        self.assertEqual(port.ask(SET_PARITY, b"\0"), bytes([SERVER + SET_PARITY, 1]))
        self.assertEqual(port.ask(SET_STOPSIZE, b"\0"), bytes([SERVER + SET_STOPSIZE, 1]))

    def test_every_set_control_value_is_answered_with_what_the_line_keeps(self):
        port = self.open()
        port.dtr = False
        port.rts = True
        cases = {
            0: 1, 1: 1, 2: 1, 3: 1, 17: 1, 19: 1,   # outbound flow control: none
            4: 6, 5: 6, 6: 6,                        # BREAK: off, the line cannot send one
            7: 9, 10: 11,                            # DTR off, RTS on, as set
            13: 14, 14: 14, 15: 14, 16: 14, 18: 14,  # inbound flow control: none
        }
        for value, kept in cases.items():
            with self.subTest(value=value):
                self.assertEqual(port.ask(SET_CONTROL, bytes([value])), bytes([SERVER + SET_CONTROL, kept]))
        for value in (20, 127):
            with self.subTest(value=value):
                self.assertIsNone(self._no_answer(port, SET_CONTROL, bytes([value])))
        with self.assertRaisesRegex(ValueError, "remote rejected"):
            port.break_condition = True

    def _no_answer(self, port, command, value):
        port.forget()
        port.rfc2217_send_subnegotiation(bytes([command]), value)
        return port.wait_for(SERVER + command, QUIET)

    def test_a_poll_is_answered_with_the_state(self):
        port = self.open()
        port.rts = False
        self.assertEqual(port.ask(NOTIFY_MODEMSTATE), bytes([SERVER + NOTIFY_MODEMSTATE, CTS]))
        port.rts = True
        self.assertEqual(port.ask(NOTIFY_MODEMSTATE), bytes([SERVER + NOTIFY_MODEMSTATE, CTS | DSR]))
        self.assertEqual(port.ask(NOTIFY_LINESTATE), bytes([SERVER + NOTIFY_LINESTATE, 0x60]))
        # Masks hide notifications, never the answer to a poll.
        self.assertEqual(port.ask(SET_MODEMSTATE_MASK, b"\0"), bytes([SERVER + SET_MODEMSTATE_MASK, 0]))
        self.assertEqual(port.ask(NOTIFY_MODEMSTATE), bytes([SERVER + NOTIFY_MODEMSTATE, CTS | DSR]))

    def test_pyserial_polling_the_modem_lines_reads_dsr_following_rts(self):
        port = self.open(self.url + "?poll_modem")
        # No notifications: what pySerial learns, it learns from its polls.
        port.ask(SET_MODEMSTATE_MASK, b"\0")
        for rts in (True, False, True):
            port.rts = rts
            port._modemstate_timeout.restart(-1)   # a fresh poll each time, not the cached state
            port.forget()
            self.assertEqual(port.dsr, rts)
            self.assertEqual(port.wait_for(SERVER + NOTIFY_MODEMSTATE, 0),
                             bytes([SERVER + NOTIFY_MODEMSTATE, CTS | (DSR if rts else 0)]))

    def test_the_modem_state_mask_selects_the_notifications(self):
        port = self.open()
        port.rts = False
        # (mask, what raising RTS notifies, what lowering it notifies); None: nothing.
        cases = [
            (0xFF, CTS | DSR | DELTA_DSR, CTS | DELTA_DSR),
            (0x00, None, None),
            (DELTA_DSR, DELTA_DSR, DELTA_DSR),
            (DSR, DSR, None),
        ]
        for mask, raised, lowered in cases:
            with self.subTest(mask=mask):
                port.forget()
                self.assertEqual(port.ask(SET_MODEMSTATE_MASK, bytes([mask])), bytes([SERVER + SET_MODEMSTATE_MASK, mask]))
                shown = CTS & mask   # the lines as they are, masked, follow a new mask
                self.assertEqual(port.wait_for(SERVER + NOTIFY_MODEMSTATE, QUIET),
                                 bytes([SERVER + NOTIFY_MODEMSTATE, shown]) if shown else None)
                for rts, expected in ((True, raised), (False, lowered)):
                    port.forget()
                    port.rts = rts
                    self.assertEqual(port.wait_for(SERVER + NOTIFY_MODEMSTATE, QUIET),
                                     bytes([SERVER + NOTIFY_MODEMSTATE, expected]) if expected is not None else None)

    def test_the_line_state_mask_is_kept_and_the_state_never_notified(self):
        port = self.open()
        for mask in (0xFF, 0x00, 0x61):
            with self.subTest(mask=mask):
                self.assertEqual(port.ask(SET_LINESTATE_MASK, bytes([mask])), bytes([SERVER + SET_LINESTATE_MASK, mask]))
                port.rts = not port.rts
                port.write(b"E")
                self.assertEqual(port.read(1), b"E")
                self.assertIsNone(port.wait_for(SERVER + NOTIFY_LINESTATE, QUIET))

    def test_suspend_holds_everything_until_resume(self):
        port = self.open()
        port.dtr = False
        time.sleep(0.3)           # the module's start-up bytes, if any, are through
        port.reset_input_buffer()
        port.forget()
        port.rfc2217_send_subnegotiation(bytes([FLOWCONTROL_SUSPEND]))
        port.write(b"\x45\x46")
        port.rfc2217_send_subnegotiation(bytes([SIGNATURE]))
        port.rfc2217_send_subnegotiation(bytes([SET_CONTROL]), b"\x0b")
        port.timeout = QUIET
        self.assertEqual(port.read(2), b"", "the echo waits")
        self.assertIsNone(port.wait_for(SERVER + SIGNATURE, 0), "so does the answer")
        self.assertIsNone(port.wait_for(SERVER + SET_CONTROL, 0))
        port.rfc2217_send_subnegotiation(bytes([FLOWCONTROL_RESUME]))
        port.timeout = 2
        self.assertEqual(port.read(2), b"\x45\x46")
        self.assertEqual(port.wait_for(SERVER + SIGNATURE), bytes([SERVER + SIGNATURE]) + b"Corvane Brelk simulated module")
        self.assertEqual(port.wait_for(SERVER + SET_CONTROL), bytes([SERVER + SET_CONTROL, 11]))
        codes = [r[0] for r in port.received]
        for code in (FLOWCONTROL_SUSPEND, FLOWCONTROL_RESUME, SERVER + FLOWCONTROL_SUSPEND, SERVER + FLOWCONTROL_RESUME):
            self.assertNotIn(code, codes, "suspend and resume are not echoed")
        self.assertFalse(port._remote_suspend_flow)

    def test_purge_drops_what_the_client_has_not_had(self):
        port = self.open()
        port.dtr = False
        time.sleep(0.3)
        port.reset_input_buffer()
        # Suspended, the echo waits in the module: the purge drops it there.
        port.rfc2217_send_subnegotiation(bytes([FLOWCONTROL_SUSPEND]))
        port.write(b"\x45\x45\x45")
        time.sleep(0.1)
        port.forget()
        port.rfc2217_send_subnegotiation(bytes([PURGE_DATA]), b"\x01")
        port.rfc2217_send_subnegotiation(bytes([FLOWCONTROL_RESUME]))
        self.assertEqual(port.wait_for(SERVER + PURGE_DATA), bytes([SERVER + PURGE_DATA, 1]))
        port.timeout = QUIET
        self.assertEqual(port.read(3), b"")
        port.write(b"\x46")
        self.assertEqual(port.read(1), b"\x46", "the line goes on")
        for value in (2, 3):
            self.assertEqual(port.ask(PURGE_DATA, bytes([value])), bytes([SERVER + PURGE_DATA, value]))
        for value in (0, 4):
            self.assertIsNone(self._no_answer(port, PURGE_DATA, bytes([value])))

    def test_signature_is_answered_only_when_asked(self):
        port = self.open()
        self.assertEqual(port.ask(SIGNATURE), bytes([SERVER + SIGNATURE]) + b"Corvane Brelk simulated module")
        self.assertIsNone(self._no_answer(port, SIGNATURE, b"pySerial"))

    def test_a_dtr_pulse_resets_the_module_and_255_travels_both_ways(self):
        port = self.open()
        port.reset_input_buffer()
        port.dtr = True
        port.dtr = False
        self.assertEqual(port.read(1), bytes([START_LOAD]))
        port.write(bytes([DEBUG_REQUEST]))
        self.assertEqual(port.read(2), bytes([DEBUG_REQUEST, END_LOAD | 1]))
        port.write(b"\xff\x45\xff")
        self.assertEqual(port.read(3), b"\xff\x45\xff")
        self.assertEqual(port.ask(SET_CONTROL, b"\x07"), bytes([SERVER + SET_CONTROL, 9]))

    def test_a_second_client_is_told_who_holds_the_module(self):
        first = self.open()
        holder = "127.0.0.1:%d" % first._socket.getsockname()[1]
        host, port = self.url[len("rfc2217://"):].rsplit(":", 1)
        with socket.create_connection((host, int(port)), timeout=5) as second:
            said = b""
            while True:
                chunk = second.recv(1024)
                if not chunk:
                    break
                said += chunk
        self.assertEqual(said, ("The simulated module is in use by %s.\r\n" % holder).encode())
        with self.assertRaises((serial.SerialException, OSError)):
            serial.serial_for_url(self.url, timeout=1).close()
        # The first client is served on.
        first.reset_input_buffer()
        first.write(b"\x45")
        self.assertEqual(first.read(1), b"\x45")
        first.close()
        again = self.open()
        again.write(b"\x46")
        self.assertEqual(again.read(1), b"\x46")


class Pty(unittest.TestCase):
    def serve(self, *args):
        sim = BrelkSim("--pty", *args)
        self.addCleanup(sim.stop)
        return sim

    def open(self, path):
        port = serial.Serial(path, timeout=2)
        self.addCleanup(port.close)
        return port

    def assertStartsUp(self, port):
        self.assertEqual(port.read(1), bytes([START_LOAD]))
        port.write(bytes([DEBUG_REQUEST]))
        self.assertEqual(port.read(2), bytes([DEBUG_REQUEST, END_LOAD | 1]))

    def test_opening_the_pty_resets_the_module(self):
        sim = self.serve()
        self.assertRegex(sim.line, r"^/dev/pts/\d+$")
        port = self.open(sim.line)
        self.assertStartsUp(port)
        port.write(b"\x45\x46")
        self.assertEqual(port.read(2), b"\x45\x46", "echoed")
        # Left unread, an echo does not reach whoever opens the pty next.
        port.write(b"\x47")
        time.sleep(0.1)
        port.close()
        again = self.open(sim.line)
        self.assertStartsUp(again)

    def test_a_paced_line_on_a_pty(self):
        sim = self.serve("--baud", "28800")
        port = self.open(sim.line)
        self.assertStartsUp(port)
        port.write(b"\x45" * 64)
        self.assertEqual(port.read(64), b"\x45" * 64)

    def test_a_signal_ends_it_and_the_program_reads_the_end(self):
        sim = self.serve()
        port = self.open(sim.line)
        self.assertStartsUp(port)
        self.assertEqual(sim.stop(), 0)
        with self.assertRaises(serial.SerialException):
            port.read(1)


if __name__ == "__main__":
    BRELK = sys.argv[1]
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
