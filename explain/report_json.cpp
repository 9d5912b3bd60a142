#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

// Every text written here is ASCII (the input's bytes go out as numbers); anything else is
// escaped byte by byte all the same.
std::string Json(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

template <typename Whole> void WriteOptional(std::ostream& out, const std::optional<Whole>& n) {
  if (n) {
    out << *n;
  } else {
    out << "null";
  }
}

// Vertices as node numbers.
void WriteNodes(std::ostream& out, const std::vector<Vertex>& vertices) {
  out << "[";
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    out << (i == 0 ? "" : ", ") << vertices[i] - 1;
  }
  out << "]";
}

void WriteNumberRead(std::ostream& out, const Account& account, const NumberRead& number) {
  out << "{\"ordinal\": " << number.ordinal << ", \"reading\": " << Json(ReadingOf(number))
      << ", \"line\": " << number.line << ", \"column\": " << number.column
      << ", \"offset\": " << number.offset << ", \"length\": " << number.length << ", \"bytes\": [";
  const std::string text = TextOf(account, number);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out << (i == 0 ? "" : ", ") << static_cast<unsigned>(static_cast<unsigned char>(text[i]));
  }
  out << "], \"value\": " << number.value << "}";
}

void WriteFailure(std::ostream& out, const Account& account) {
  const Failure& failure = *account.failure;
  out << "{\"number\": " << failure.number << ", \"place\": " << failure.place
      << ", \"report\": " << Json(failure.report) << ", \"meaning\": " << Json(MeaningOf(account))
      << ", \"at\": ";
  if (failure.at) {
    WriteNumberRead(out, account, *failure.at);
  } else {
    out << "null";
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

void WriteFlags(std::ostream& out, const Account& account) {
  out << "[";
  for (std::size_t i = 0; i < account.flags.size(); ++i) {
    const Flag& flag = account.flags[i];
    out << (i == 0 ? "" : ",\n  ") << "{\"code\": \"" << FlagCode(flag.kind) << "\", \"nodes\": ";
    WriteNodes(out, FlagVertices(flag));
    out << ", \"count\": " << flag.count << ", \"number\": ";
    if (flag.number) {
      WriteNumberRead(out, account, *flag.number);
    } else {
      out << "null";
    }
    out << ", \"message\": " << Json(FlagText(account, flag)) << "}";
  }
  out << "]";
}

void WriteDifferences(std::ostream& out, const Account& account) {
  out << "[";
  bool first = true;
  for (const std::vector<Difference>& group : Differences(account)) {
    for (const Difference& point : group) {
      out << (first ? "" : ",\n  ") << "{\"code\": \"" << point.code << "\", \"nodes\": ";
      WriteNodes(out, point.vertices);
      out << ", \"message\": " << Json(point.message) << "}";
      first = false;
    }
  }
  out << "]";
}

void WritePasses(std::ostream& out, const Account& account) {
  const Vertex sink = account.network ? account.network->sink : Vertex{0};
  std::int64_t flow[velk::MaxVertex + 1] = {};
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
    out << "], \"dead_ends\": ";
    WriteNodes(out, DeadEnds(pass, sink));
    out << ", \"filled\": ";
    WriteNodes(out, pass.filled);
    Book(pass, pass.count, flow);
    out << ", \"flows_after\": [";
    for (Vertex v = 1; v <= sink; ++v) {
      out << (v == 1 ? "" : ", ") << flow[v];
    }
    out << "]}";
  }
  out << "]";
}

} // namespace

void WriteJson(std::ostream& out, const Account& account, bool withFlags) {
  out << "{\"schema_version\": " << JsonSchemaVersion << ",\n \"result\": ";
  WriteOptional(out, account.result);
  out << ",\n \"failure\": ";
  if (account.failure) {
    WriteFailure(out, account);
  } else {
    out << "null";
  }
  out << ",\n \"textbook_max_flow\": ";
  WriteOptional(out, account.textbookMaxFlow);
  out << ",\n \"numbers_read\": " << account.numbersRead
      << ",\n \"numbers_changed\": " << account.changedCount << ",\n \"network\": ";
  if (account.network) {
    WriteNetwork(out, *account.network);
  } else {
    out << "null";
  }
  if (withFlags) {
    out << ",\n \"flags\": ";
    WriteFlags(out, account);
  }
  out << ",\n \"differences\": ";
  WriteDifferences(out, account);
  out << ",\n \"pass_count\": " << account.passCount << ",\n \"passes\": ";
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
