#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

std::string Json(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte >= 0x7F) { // bytes, not characters: each one escaped
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void WriteFailure(std::ostream& out, const Account& account) {
  const Failure& failure = *account.failure;
  out << "{\"number\": " << failure.number << ", \"report\": " << Json(failure.report)
      << ", \"meaning\": " << Json(MeaningOf(account));
  if (failure.at) {
    const NumberRead& at = *failure.at;
    out << ", \"ordinal\": " << at.ordinal << ", \"reading\": " << Json(ReadingOf(at))
        << ", \"line\": " << failure.line << ", \"column\": " << failure.column
        << ", \"offset\": " << at.offset << ", \"text\": " << Json(TextOf(account, at));
  } else {
    out << ", \"line\": null, \"column\": null, \"offset\": null, \"text\": null";
  }
  out << "}";
}

void WriteNetwork(std::ostream& out, const Network& network) {
  out << "{\"N\": " << network.firstCount << ", \"M\": " << network.middleCount
      << ", \"K\": " << network.lastCount << ", \"sink_node\": " << network.sink - 1
      << ", \"arcs\": [";
  bool first = true;
  for (Vertex from = 1; from <= velk::MaxVertex; ++from) {
    for (Vertex to = 1; to <= velk::MaxVertex; ++to) {
      if (velk::Contains(network.link[from], to)) {
        out << (first ? "" : ", ") << "[" << from - 1 << ", " << to - 1 << "]";
        first = false;
      }
    }
  }
  out << "]}";
}

void WritePasses(std::ostream& out, const Account& account) {
  out << "[";
  for (std::size_t i = 0; i < account.passes.size(); ++i) {
    const Pass& pass = account.passes[i];
    out << (i == 0 ? "" : ",\n  ") << "{\"first\": " << pass.first << ", \"count\": " << pass.count
        << ", \"reached_sink\": " << (pass.reachedSink ? "true" : "false")
        << ", \"bottleneck\": " << pass.bottleneck << ", \"set_by\": ";
    if (pass.setBy == 0) {
      out << "null";
    } else {
      out << pass.setBy - 1;
    }
    out << ", \"route\": [";
    for (std::size_t s = 0; s < pass.route.size(); ++s) {
      out << (s == 0 ? "" : ", ") << "{\"node\": " << pass.route[s].vertex - 1
          << ", \"forward\": " << (pass.route[s].forward ? "true" : "false") << "}";
    }
    out << "], \"entered\": [";
    bool first = true;
    for (Vertex v = 1; v <= velk::MaxVertex; ++v) {
      if (velk::Contains(pass.entered, v)) {
        out << (first ? "" : ", ") << v - 1;
        first = false;
      }
    }
    out << "], \"filled\": [";
    for (std::size_t f = 0; f < pass.filled.size(); ++f) {
      out << (f == 0 ? "" : ", ") << pass.filled[f] - 1;
    }
    out << "]}";
  }
  out << "]";
}

} // namespace

void WriteJson(std::ostream& out, const Account& account) {
  out << "{\"result\": ";
  if (account.result) {
    out << *account.result;
  } else {
    out << "null";
  }
  out << ",\n \"failure\": ";
  if (account.failure) {
    WriteFailure(out, account);
  } else {
    out << "null";
  }
  out << ",\n \"textbook_max_flow\": ";
  if (account.textbookMaxFlow) {
    out << *account.textbookMaxFlow;
  } else {
    out << "null";
  }
  out << ",\n \"numbers_read\": " << account.numbersRead << ",\n \"network\": ";
  if (account.network) {
    WriteNetwork(out, *account.network);
  } else {
    out << "null";
  }
  out << ",\n \"flags\": [";
  for (std::size_t i = 0; i < account.flags.size(); ++i) {
    out << (i == 0 ? "" : ",\n  ") << Json(FlagText(account, account.flags[i]));
  }
  out << "],\n \"differences\": [";
  bool first = true;
  for (const std::vector<std::string>& group : Differences(account)) {
    for (const std::string& point : group) {
      out << (first ? "" : ",\n  ") << Json(point);
      first = false;
    }
  }
  out << "],\n \"pass_count\": " << account.passCount << ",\n \"passes\": ";
  WritePasses(out, account);
  out << ",\n \"flows\": [";
  if (account.result) {
    const Network& network = *account.network;
    for (Vertex v = 1; v <= network.sink; ++v) {
      out << (v == 1 ? "" : ",\n  ") << "{\"node\": " << v - 1 << ", \"group\": \""
          << GroupOf(network, v) << "\", \"capacity\": " << network.capacity[v]
          << ", \"flow\": " << account.flow[v] << "}";
    }
  }
  out << "]}\n";
}

} // namespace explain
