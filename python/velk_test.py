"""The Python module velk, checked against the built velk run in a folder."""

import ast
import errno
import importlib.metadata
import inspect
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import velk

PROGRAM = os.environ["VELK_PROGRAM"]
EXAMPLES = pathlib.Path(os.environ["VELK_EXAMPLES"])
VERSION = os.environ["VELK_VERSION"]  # the project's, from its CMakeLists.txt


def run_velk(data):
    """What velk prints and exits with, and the velk.out it leaves, for an input."""
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "velk.in").write_bytes(data)
        done = subprocess.run([PROGRAM], cwd=folder, capture_output=True, check=False)
        out = pathlib.Path(folder, "velk.out")
        return done.returncode, done.stdout, out.read_bytes() if out.exists() else None


def open_writer(fifo, seconds=10):
    """The FIFO opened for writing once a reader has opened it, within seconds; else None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:  # ENXIO: no reader yet
                raise
            time.sleep(0.01)
            continue
        os.set_blocking(writer, True)
        return writer
    return None


def examples():
    return sorted(EXAMPLES.glob("*/velk.in"))


def stub_names(tree):
    """The names that a stub's module declares at its top level, imports left out."""
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(target.id for target in node.targets)
    return names


class PackageTest(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertEqual(velk.__version__, VERSION)
        self.assertRegex(velk.__version__, r"^[0-9]+\.[0-9]+\.[0-9]+$")

    def test_version_of_the_installed_distribution(self):
        try:
            installed = importlib.metadata.version("velk")
        except importlib.metadata.PackageNotFoundError:
            self.skipTest("velk is imported from a build tree, not installed as a distribution")
        self.assertEqual(installed, VERSION)

    def test_signatures(self):
        rows = [(velk.solve, "(data)"), (velk.solve_folder, "(path)"),
                (velk.Failure, "(number, report)")]
        for function, expected in rows:
            with self.subTest(function.__name__):
                self.assertEqual(str(inspect.signature(function)), expected)
        self.assertEqual(velk.solve(data=b"1 1 1 5 1 2 1 3"), 5)

    def test_docstrings_say_what_each_failure_raises(self):
        rows = [(velk.solve, ["velk.Failure", "106", "201", "255", "KeyboardInterrupt",
                              "TypeError"]),
                (velk.solve_folder, ["velk.Failure", "255", "KeyboardInterrupt", "ValueError",
                                     "TypeError"])]
        for function, words in rows:
            with self.subTest(function.__name__):
                self.assertFalse(function.__doc__.startswith(function.__name__ + "("))
                for word in words:
                    self.assertIn(word, function.__doc__)

    def test_the_stub_declares_what_the_module_has(self):
        folder = pathlib.Path(velk.__file__).parent
        self.assertTrue((folder / "py.typed").is_file())
        stub = ast.parse((folder / "__init__.pyi").read_text())
        public = {name for name in dir(velk) if not name.startswith("_")}
        self.assertEqual(stub_names(stub) - {"__all__"}, public | {"__version__"})
        self.assertEqual(sorted(velk.__all__), sorted(public))
        functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
        for name, node in functions.items():
            with self.subTest(name):
                declared = [arg.arg for arg in node.args.args]
                self.assertEqual(declared, list(inspect.signature(getattr(velk, name)).parameters))
                self.assertIsNotNone(node.returns, "no return type")
                self.assertTrue(all(arg.annotation for arg in node.args.args), "a bare parameter")


class SolveTest(unittest.TestCase):
    def test_every_example(self):
        for path in examples():
            with self.subTest(path.parent.name):
                expected = int(path.with_name("velk.out").read_bytes())
                self.assertEqual(velk.solve(path.read_bytes()), expected)

    def test_failures_are_velks(self):
        # An invalid number is 106, a network the tables cannot hold 201.
        inputs = [(b"1 1 1\n5\n1 x\n", 106), (b"$100000000", 106), (b"100 100 100", 201),
                  (b"1 1 1\n5\n1 203\n", 201), (b"-1 0 0", 201),
                  (b"1 1 1 5 1 2 1 " + b"9" * 40, 106)]
        for data, number in inputs:
            with self.subTest(data=data):
                status, printed, _ = run_velk(data)
                self.assertEqual(status, number)
                with self.assertRaises(velk.Failure) as caught:
                    velk.solve(data)
                self.assertEqual(caught.exception.number, status)
                self.assertEqual(caught.exception.report, printed.decode().rstrip("\r\n"))
                self.assertEqual(str(caught.exception), caught.exception.report)
                self.assertIsInstance(caught.exception, Exception)

    def test_bytes_like_inputs(self):
        data = (EXAMPLES / "dead-end" / "velk.in").read_bytes()
        for given in (data, bytearray(data), memoryview(data)):
            with self.subTest(type(given).__name__):
                self.assertEqual(velk.solve(given), 12)
        with self.assertRaises(TypeError):
            velk.solve("1 1 1 5 1 2 1 3")
        with self.assertRaises(TypeError):
            velk.solve(None)


class SolveFolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        for path in sorted(self.folder.rglob("*"), reverse=True):
            path.rmdir() if path.is_dir() and not path.is_symlink() else path.unlink()
        self.folder.rmdir()

    def test_writes_velk_out_as_velk_does(self):
        for path in examples():
            with self.subTest(path.parent.name):
                (self.folder / "velk.in").write_bytes(path.read_bytes())
                for name in (str(self.folder), os.fsencode(self.folder), self.folder):
                    (self.folder / "velk.out").unlink(missing_ok=True)
                    expected = path.with_name("velk.out").read_bytes()
                    self.assertEqual(velk.solve_folder(name), int(expected))
                    self.assertEqual((self.folder / "velk.out").read_bytes(), expected)

    def test_a_failure_keeps_the_older_result(self):
        (self.folder / "velk.in").write_bytes(b"1 1 x")
        (self.folder / "velk.out").write_bytes(b"older\r\n")
        status, printed, _ = run_velk(b"1 1 x")
        with self.assertRaises(velk.Failure) as caught:
            velk.solve_folder(self.folder)
        self.assertEqual((caught.exception.number, caught.exception.report),
                         (status, printed.decode().rstrip("\r\n")))
        self.assertEqual((self.folder / "velk.out").read_bytes(), b"older\r\n")

    def test_missing_input_and_missing_folder(self):
        with self.assertRaises(velk.Failure) as caught:
            velk.solve_folder(self.folder)
        self.assertEqual(caught.exception.number, 2)
        for missing in (self.folder / "missing", self.folder / "missing" / "below"):
            with self.assertRaises(velk.Failure) as caught:
                velk.solve_folder(missing)
            self.assertEqual(caught.exception.number, 3)
            self.assertRegex(caught.exception.report, r"^Runtime error 003 at 0000:[0-9A-F]{4}\.$")

    def test_a_path_that_holds_a_nul_is_refused(self):
        # The path up to the NUL is a folder that velk could solve: nothing is solved there.
        (self.folder / "f1").mkdir()
        (self.folder / "f1" / "velk.in").write_bytes(b"1 1 1 5 1 2 1 3")
        for name in (f"{self.folder}/f1\x00f2", os.fsencode(self.folder) + b"/f1\x00f2",
                     self.folder / "f1\x00f2", f"{self.folder}/f1\x00"):
            with self.subTest(repr(name)):
                with self.assertRaises(ValueError) as expected:
                    os.stat(name)
                with self.assertRaises(ValueError) as caught:
                    velk.solve_folder(name)
                for raised in (expected, caught):
                    self.assertIn("embedded null", str(raised.exception))
                self.assertFalse((self.folder / "f1" / "velk.out").exists())
        for name in (None, 5, ["f1"]):
            with self.subTest(repr(name)), self.assertRaises(TypeError):
                velk.solve_folder(name)

    def test_a_name_that_is_not_utf8(self):
        name = self.folder / os.fsdecode(b"\xff\xfe")
        name.mkdir()
        (name / "velk.in").write_bytes((EXAMPLES / "chain" / "velk.in").read_bytes())
        expected = int((EXAMPLES / "chain" / "velk.out").read_bytes())
        self.assertEqual(velk.solve_folder(os.fsencode(self.folder) + b"/\xff\xfe"), expected)


class ThreadsTest(unittest.TestCase):
    def test_threads_solve_at_once(self):
        cases = [(path.read_bytes(), int(path.with_name("velk.out").read_bytes()))
                 for path in examples()]
        wrong = []

        def solve_many(offset):
            for i in range(60):
                data, expected = cases[(offset + i) % len(cases)]
                if velk.solve(data) != expected:
                    wrong.append((offset, i))

        threads = [threading.Thread(target=solve_many, args=(n,)) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        self.assertEqual(wrong, [])

    def test_the_gil_is_released_while_a_run_waits(self):
        # The run waits in the open of a FIFO until this thread, running Python meanwhile,
        # opens it and writes the input.
        with tempfile.TemporaryDirectory() as folder:
            fifo = pathlib.Path(folder, "velk.in")
            os.mkfifo(fifo)
            results = []
            thread = threading.Thread(target=lambda: results.append(velk.solve_folder(folder)),
                                      daemon=True)
            thread.start()
            writer = open_writer(fifo)
            self.assertIsNotNone(writer, "the run did not open velk.in within 10 s")
            os.write(writer, (EXAMPLES / "dead-end" / "velk.in").read_bytes())
            os.close(writer)
            thread.join(20)
            self.assertFalse(thread.is_alive())
            self.assertEqual(results, [12])


INTERRUPTED = r"""
import os, signal, sys, threading, time, velk
folder, sender = sys.argv[1:]
before = signal.getsignal(signal.SIGINT)
if sender == "thread":  # the interrupt taken by another thread than the call's
    threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
print("waiting", flush=True)
try:
    velk.solve_folder(folder)
    print("returned")
except KeyboardInterrupt:
    print("KeyboardInterrupt")
print("same handler" if signal.getsignal(signal.SIGINT) is before else "other handler")
print(velk.solve(b"1 1 1 5 1 2 1 3"))
try:
    os.kill(os.getpid(), signal.SIGINT)
    time.sleep(5)
    print("no KeyboardInterrupt after the call")
except KeyboardInterrupt:
    print("KeyboardInterrupt after the call")
"""


# The host's own way with the interrupt: ignored (a background job of a script), or a
# handler that raises nothing.
HOST_HANDLER = r"""
import os, signal, sys, velk
folder, host = sys.argv[1:]
if host == "ignored":
    signal.signal(signal.SIGINT, signal.SIG_IGN)
else:
    signal.signal(signal.SIGINT, lambda *_: print("handled", flush=True))
before = signal.getsignal(signal.SIGINT)
print("waiting", flush=True)
try:
    print(velk.solve_folder(folder))
except velk.Failure as failure:
    print(failure.number, repr(failure.report), failure)
print("same handler" if signal.getsignal(signal.SIGINT) is before else "other handler")
if host == "ignored":
    os.kill(os.getpid(), signal.SIGINT)
    print("still ignored")
"""


def interrupt_taken(pid, seconds=10):
    """Whether SIGINT, sent to the process pid, is no longer pending there within seconds:
    taken by a handler, or dropped as ignored."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
        pending = [int(line.split()[1], 16) for line in status.splitlines()
                   if line.startswith(("SigPnd:", "ShdPnd:"))]
        if not any(mask & 1 << (signal.SIGINT - 1) for mask in pending):
            return True
        time.sleep(0.01)
    return False


class InterruptTest(unittest.TestCase):
    def test_the_hosts_own_way_with_the_interrupt(self):
        # The interrupt comes while the run waits in a read of velk.in, a FIFO; the input is
        # written once the interrupt is taken.
        rows = [("ignored", ["12", "same handler", "still ignored"], b"12\r\n"),
                ("handler", ["handled", "255 '' stopped (255)", "same handler"], b"older\r\n")]
        data = (EXAMPLES / "dead-end" / "velk.in").read_bytes()
        for host, expected, result in rows:
            with self.subTest(host), tempfile.TemporaryDirectory() as folder:
                fifo = pathlib.Path(folder, "velk.in")
                os.mkfifo(fifo)
                pathlib.Path(folder, "velk.out").write_bytes(b"older\r\n")
                with subprocess.Popen([sys.executable, "-c", HOST_HANDLER, folder, host],
                                      stdout=subprocess.PIPE, text=True) as child:
                    try:
                        self.assertEqual(child.stdout.readline(), "waiting\n")
                        writer = open_writer(fifo)
                        self.assertIsNotNone(writer, "the run did not open velk.in within 10 s")
                        try:
                            child.send_signal(signal.SIGINT)
                            self.assertTrue(interrupt_taken(child.pid),
                                            "the interrupt still pending after 10 s")
                            os.write(writer, data)
                        except BrokenPipeError:
                            pass  # the run has ended
                        finally:
                            os.close(writer)
                        try:
                            printed, _ = child.communicate(timeout=20)
                        except subprocess.TimeoutExpired:
                            self.fail("the call did not end within 20 s of its input")
                    finally:
                        child.kill()
                self.assertEqual(printed.splitlines(), expected)
                self.assertEqual(pathlib.Path(folder, "velk.out").read_bytes(), result)

    def test_ctrl_c_stops_the_run_and_raises_keyboard_interrupt(self):
        for sender in ("parent", "thread"):
            with self.subTest(sender), tempfile.TemporaryDirectory() as folder:
                os.mkfifo(pathlib.Path(folder, "velk.in"))
                pathlib.Path(folder, "velk.out").write_bytes(b"older\r\n")
                with subprocess.Popen([sys.executable, "-c", INTERRUPTED, folder, sender],
                                      stdout=subprocess.PIPE, text=True) as child:
                    try:
                        self.assertEqual(child.stdout.readline(), "waiting\n")
                        if sender == "parent":
                            time.sleep(0.3)
                            child.send_signal(signal.SIGINT)
                        printed, _ = child.communicate(timeout=20)
                    finally:
                        child.kill()
                self.assertEqual(printed.splitlines(),
                                 ["KeyboardInterrupt", "same handler", "5",
                                  "KeyboardInterrupt after the call"])
                self.assertEqual(pathlib.Path(folder, "velk.out").read_bytes(), b"older\r\n")

    def test_signal_dispositions_are_the_same_after_a_call(self):
        before = signal.getsignal(signal.SIGINT)
        velk.solve(b"1 1 1 5 1 2 1 3")
        self.assertIs(signal.getsignal(signal.SIGINT), before)
        with self.assertRaises(KeyboardInterrupt):
            os.kill(os.getpid(), signal.SIGINT)
            time.sleep(1)


if __name__ == "__main__":
    unittest.main()
