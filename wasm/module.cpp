// The calls the package's module exports to JavaScript: velk's run and velk-explain's
// account, each on the bytes of a velk.in in the module's memory.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "explain/account.h"
#include "explain/report.h"
#include "textio/systems.h"
#include "velk/velk.h"

// Where the package's JavaScript (index.js) reads the members of an outcome.
static_assert(offsetof(velk_outcome, result) == 0);
static_assert(offsetof(velk_outcome, number) == 4);
static_assert(offsetof(velk_outcome, report) == 6);

namespace {

// The tables of the module's runs, made once: JavaScript makes one call at a time.
velk::Solver& KeptSolver() {
  static velk::Solver solver;
  return solver;
}

} // namespace

extern "C" {

// velk_solve's outcome, written where outcome points.
EMSCRIPTEN_KEEPALIVE void velk_module_solve(const char* data, std::size_t size,
                                            velk_outcome* outcome) {
  *outcome = KeptSolver().Solve({data, size});
}

// The account velk-explain --json writes for a velk.in of these bytes, as one NUL-ended
// text that the caller frees (free); null where memory ran out.
EMSCRIPTEN_KEEPALIVE char* velk_module_explain(const void* data, std::size_t size) {
  velk::InputInMemory input(data, size);
  const explain::Account explained = explain::Explain("velk.in", input.Files(nullptr));
  std::ostringstream text;
  explain::WriteJson(text, explained);
  const std::string account = text.str();
  auto* copy = static_cast<char*>(std::malloc(account.size() + 1));
  if (copy != nullptr) {
    std::memcpy(copy, account.c_str(), account.size() + 1);
  }
  return copy;
}

} // extern "C"
