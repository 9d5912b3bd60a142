// The extension velk._velk of the Python package velk: velk.solve(data) and
// velk.solve_folder(path), each one run of the library on a Solver of the calling thread,
// with the GIL released while it solves.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <string>
#include <string_view>

#include "velk/velk.h"

namespace py = pybind11;

namespace {

// The stop of the main thread's call: the user's interrupt sets it while such a call runs.
int mainThreadStop = 0;
struct sigaction hostInterrupt {}; // the host's own handler, called on from ours
pthread_t callingThread{};         // the main thread, while its call runs

extern "C" void StopAndPassOn(int signal, siginfo_t* info, void* context) {
  std::atomic_ref<int>(mainThreadStop).store(1, std::memory_order_relaxed);
  if (pthread_equal(pthread_self(), callingThread) == 0) {
    // Taken on another thread: the call's thread gets it too, so that a call it is blocked
    // in (an open of a FIFO that nobody writes) returns and sees the stop. The host's
    // handler runs there.
    (void)pthread_kill(callingThread, signal);
    return;
  }
  if ((hostInterrupt.sa_flags & SA_SIGINFO) != 0) {
    hostInterrupt.sa_sigaction(signal, info, context);
  } else if (hostInterrupt.sa_handler != SIG_DFL && hostInterrupt.sa_handler != SIG_IGN) {
    hostInterrupt.sa_handler(signal);
  }
}

// For the length of a call of Python's main thread, where Python takes the user's interrupt:
// the interrupt also stops the run (and still reaches Python's own handler, which raises
// KeyboardInterrupt once the call returns). The host's handler is put back at the end, so
// that its signal dispositions are the same after a call as before. Calls of other threads
// touch no signal: Python gives the interrupt to its main thread only.
class InterruptDuringCall {
public:
  explicit InterruptDuringCall(bool mainThread) {
    struct sigaction current {};
    if (!mainThread || sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_DFL ||
        current.sa_handler == SIG_IGN) {
      return;
    }
    hostInterrupt = current;
    callingThread = pthread_self();
    std::atomic_ref<int>(mainThreadStop).store(0, std::memory_order_relaxed);
    struct sigaction stopping = current;
    stopping.sa_sigaction = StopAndPassOn;
    stopping.sa_flags = SA_SIGINFO | (current.sa_flags & SA_ONSTACK); // no SA_RESTART: a
    // blocked open or read returns with EINTR and sees the stop
    active = sigaction(SIGINT, &stopping, nullptr) == 0;
  }
  ~InterruptDuringCall() {
    if (active) {
      (void)sigaction(SIGINT, &hostInterrupt, nullptr);
    }
  }
  InterruptDuringCall(const InterruptDuringCall&) = delete;
  InterruptDuringCall& operator=(const InterruptDuringCall&) = delete;

  const int* Stop() const { return active ? &mainThreadStop : nullptr; }
  bool Interrupted() const {
    return active && std::atomic_ref<int>(mainThreadStop).load(std::memory_order_relaxed) != 0;
  }

private:
  bool active = false;
};

unsigned long mainThreadIdent = 0;

velk::Solver& ThreadSolver() {
  thread_local velk::Solver solver;
  return solver;
}

py::object failureType;

// Runs call(stop) without the GIL, and returns its result or raises velk.Failure.
template <typename Call> int Run(Call call) {
  velk::Outcome outcome{};
  bool interrupted = false;
  {
    const InterruptDuringCall interrupt(PyThread_get_thread_ident() == mainThreadIdent);
    {
      const py::gil_scoped_release unlocked;
      outcome = call(interrupt.Stop());
    }
    interrupted = interrupt.Interrupted();
  }
  if (interrupted && PyErr_CheckSignals() != 0) {
    throw py::error_already_set(); // KeyboardInterrupt, or what the host's handler raised
  }
  if (outcome.number == 0) {
    return outcome.result;
  }
  std::string_view report(outcome.report);
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
    report.remove_suffix(1);
  }
  PyErr_SetObject(failureType.ptr(),
                  py::make_tuple(outcome.number, py::str(report.data(), report.size())).ptr());
  throw py::error_already_set();
}

constexpr char FailureCode[] = R"py(
class Failure(Exception):
    """A run of velk that failed.

    number: velk's exit status for it (velk(1) lists them all; 255 is a stopped run).
    report: the line velk prints for it, without its line end ('' for 255).
    """

    def __init__(self, number, report):
        super().__init__(number, report)
        self.number = number
        self.report = report

    def __str__(self):
        return self.report or f"stopped ({self.number})"
)py";

} // namespace

PYBIND11_MODULE(_velk, module) {
  module.doc() = "The solver of velk: velk.solve(data) and velk.solve_folder(path).";
  module.attr("__version__") = VELK_VERSION;
  // Each docstring's first line is the signature that inspect reads, ended by "--".
  py::options options;
  options.disable_function_signatures();
  py::dict scope;
  scope["__builtins__"] = py::module_::import("builtins");
  scope["__name__"] = "velk";
  py::exec(FailureCode, scope);
  failureType = scope["Failure"];
  module.attr("Failure") = failureType;
  mainThreadIdent =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

  module.def(
      "solve",
      [](const py::object& data) {
        Py_buffer view{};
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) {
          throw py::error_already_set();
        }
        // The buffer stays exported while the run reads it: a bytearray cannot be resized.
        const std::string_view input(static_cast<const char*>(view.buf),
                                     static_cast<std::size_t>(view.len));
        try {
          const int result =
              Run([&](const int* stop) { return ThreadSolver().Solve(input, stop); });
          PyBuffer_Release(&view);
          return result;
        } catch (...) {
          PyBuffer_Release(&view);
          throw;
        }
      },
      py::arg("data"),
      "solve(data)\n--\n\n"
      "Solves the network whose velk.in text is data (bytes, bytearray or memoryview) and\n"
      "returns the amount that reached the sink. No file is touched.\n\n"
      "Raises velk.Failure for an invalid number (106) or a network the tables cannot hold\n"
      "(201), and for a run stopped by Ctrl-C where the host's handler raises nothing\n"
      "(255); KeyboardInterrupt where it does; TypeError for data that is no bytes-like\n"
      "object.");
  module.def(
      "solve_folder",
      [](const py::object& path) {
        const std::string folder =
            py::module_::import("os").attr("fsencode")(path).cast<std::string>();
        if (folder.find('\0') != std::string::npos) {
          throw py::value_error("embedded null byte"); // as os.stat and open say it
        }
        return Run(
            [&](const int* stop) { return ThreadSolver().SolveFolder(folder.c_str(), stop); });
      },
      py::arg("path"),
      "solve_folder(path)\n--\n\n"
      "Does what velk started in the folder path (str, bytes or os.PathLike) does: reads\n"
      "velk.in there and writes velk.out, or keeps an older velk.out on a failure. Returns\n"
      "the result.\n\n"
      "Raises velk.Failure with velk's number and report line for every failure of the run\n"
      "(velk(1) lists them: 2 no velk.in, 3 no such folder, 106, 201, ...; 255 for a run\n"
      "stopped by Ctrl-C where the host's handler raises nothing); KeyboardInterrupt where\n"
      "it does; ValueError for a path that holds a NUL, as os functions do, and nothing is\n"
      "solved; TypeError for a path that is no str, bytes or os.PathLike.");
}
