#include <algorithm>
#include <iomanip>

#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

std::string Number(std::int64_t n) { return std::to_string(n); }

std::string PassRange(const Pass& pass) {
  return pass.count == 1 ? Number(pass.first)
                         : Number(pass.first) + "-" + Number(pass.first + pass.count - 1);
}

// Nodes first to last, as "none", "3" or "3-7".
std::string Span(std::int64_t first, std::int64_t last) {
  return last < first ? "none" : first == last ? Number(first) : Number(first) + "-" + Number(last);
}

std::vector<Vertex> Members(const velk::VertexSet& set, Vertex highest) {
  std::vector<Vertex> members;
  for (Vertex v = 1; v <= highest; ++v) {
    if (velk::Contains(set, v)) {
      members.push_back(v);
    }
  }
  return members;
}

bool OnRoute(const Pass& pass, Vertex v) {
  return std::any_of(pass.route.begin(), pass.route.end(),
                     [v](const RouteStep& step) { return step.vertex == v; });
}

// The input line of the failing number, with a caret under its text. A long line is cut to
// a window around the text.
void ShowInLine(std::ostream& out, const Account& account) {
  constexpr std::uint64_t Window = 60;
  const Failure& failure = *account.failure;
  const NumberRead& number = *failure.at;
  const Excerpt& around = failure.around;
  const std::uint64_t kept = around.offset + around.bytes.size();
  const auto byteAt = [&around](std::uint64_t at) { return around.bytes[at - around.offset]; };
  const std::uint64_t lineStart = number.offset - (number.column - 1);
  std::uint64_t end = number.offset + number.length;
  while (end < kept && byteAt(end) != '\n' && byteAt(end) != '\r') {
    ++end;
  }
  const std::uint64_t from =
      std::max({lineStart, around.offset, number.offset - std::min(number.offset, Window)});
  const std::uint64_t to = std::min(end, number.offset + number.length + Window);
  const std::string lead = from > lineStart ? "..." : "";
  const bool goesOn = to < end || (to == kept && kept < account.bytesRead);
  std::string shown;
  for (std::uint64_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(byteAt(i));
    shown += byte < 0x20 || byte >= 0x7F ? ' ' : static_cast<char>(byte); // one column a byte
  }
  const std::string label = "  " + Number(static_cast<std::int64_t>(number.line)) + " | ";
  out << label << lead << shown << (goesOn ? "..." : "") << "\n"
      << std::string(label.size() - 2, ' ') << "| "
      << std::string(lead.size() + (number.offset - from), ' ') << "^"
      << std::string(number.length > 1 ? number.length - 1 : 0, '~') << "\n";
}

void WriteFailure(std::ostream& out, const Account& account) {
  const Failure& failure = *account.failure;
  if (failure.report.empty()) {
    out << "Failure     no report line: velk ends with status " << failure.number << "\n"
        << "Meaning     " << failure.number << ": " << MeaningOf(account) << "\n"
        << "Stopped     after " << account.numbersRead << " numbers and " << account.bytesRead
        << " bytes read\n";
    out << "\nvelk writes nothing to velk.out; an existing one keeps its content.\n";
    return;
  }
  std::string report = failure.report;
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
    report.pop_back();
  }
  out << "Failure     " << report << "   (velk prints this and ends with status " << failure.number
      << ")\n"
      << "Meaning     " << failure.number << ": " << MeaningOf(account) << "\n";
  if (failure.at) {
    const NumberRead& at = *failure.at;
    out << "Where       number " << at.ordinal << " of the file, " << ReadingOf(at) << "\n"
        << "            line " << failure.line << ", column " << failure.column << ", byte offset "
        << at.offset << ": "
        << (at.length != 0                        ? QuotedBytes(TextOf(account, at))
            : failure.readFailed                  ? "no text: the read failed"
            : at.next == velk::reading::EndOfText ? "no text: a byte 0x1A ends the input"
                                                  : "no text: the input had ended")
        << "\n";
    if (!failure.readFailed) {
      out << "\n";
      ShowInLine(out, account);
    }
  }
  out << "\nvelk writes nothing to velk.out; an existing one keeps its content.\n";
}

void WriteNetwork(std::ostream& out, const Account& account, bool full) {
  const Network& network = *account.network;
  const std::size_t most = full ? 0 : FoldedLength;
  const Vertex firstMiddle = static_cast<Vertex>(network.firstCount + 2);
  const Vertex firstLast = static_cast<Vertex>(firstMiddle + network.middleCount);
  out << "\nThe input as read\n"
      << "  N = " << network.firstCount << ", M = " << network.middleCount
      << ", K = " << network.lastCount << ": source node 0, first group "
      << Span(1, network.firstCount) << ", middle group " << Span(firstMiddle - 1, firstLast - 2)
      << ", last group " << Span(firstLast - 1, network.sink - 2) << ", sink node "
      << network.sink - 1 << "\n";
  if (network.middleCount > 0) {
    out << "  capacities of the middle group (others " << velk::UnlimitedCapacity << "):";
    std::size_t shown = 0;
    for (Vertex v = firstMiddle; v < firstLast; ++v, ++shown) {
      if (most != 0 && shown == most) {
        out << " ... (" << firstLast - v << " more)";
        break;
      }
      out << " " << v - 1 << ":" << network.capacity[v];
    }
    out << "\n";
  }
  out << "  arcs (node -> nodes it leads to; the source's and the last group's are added):\n";
  const Vertex lastListed =
      full ? firstLast : std::min<Vertex>(firstLast, static_cast<Vertex>(2 + most));
  for (Vertex v = 2; v < lastListed; ++v) {
    const std::vector<Vertex> targets = Members(network.link[v], velk::MaxVertex);
    const auto distinct = static_cast<std::int64_t>(targets.size());
    out << "    " << v - 1 << " (" << GroupOf(network, v) << ") -> " << NodeList(targets, most);
    if (network.arcsRead[v] != distinct) {
      out << "   [" << network.arcsRead[v] << " node numbers read]";
    }
    out << "\n";
  }
  if (firstLast == 2) {
    out << "    none: the input lists no first or middle vertex\n";
  }
  if (lastListed < firstLast) {
    out << "    ... " << firstLast - lastListed << " more arc lists (--full shows all)\n";
  }
}

void WriteFlags(std::ostream& out, const Account& account, bool full) {
  if (account.flags.empty()) {
    return;
  }
  out << "\nWorth a look\n";
  std::size_t shownOfKind = 0;
  std::size_t hiddenOfKind = 0;
  for (std::size_t i = 0; i < account.flags.size(); ++i) {
    const Flag& flag = account.flags[i];
    if (i > 0 && flag.kind != account.flags[i - 1].kind) {
      shownOfKind = 0;
    }
    if (full || shownOfKind < FoldedLength / 2) {
      out << "  - " << FlagText(account, flag) << "\n";
      ++shownOfKind;
    } else {
      ++hiddenOfKind;
    }
    const bool kindEnds = i + 1 == account.flags.size() || account.flags[i + 1].kind != flag.kind;
    if (kindEnds && hiddenOfKind > 0) {
      out << "    ... and " << hiddenOfKind << " more of this kind\n";
      hiddenOfKind = 0;
    }
  }
  if (account.changedCount > static_cast<std::int64_t>(KeptChanges)) {
    out << "  - " << account.changedCount
        << " numbers in all are changed by their 16-bit storage\n";
  }
}

void WritePasses(std::ostream& out, const Account& account, bool full) {
  const std::size_t rows = account.passes.size();
  out << "\nPasses (one row per distinct pass; routes by node number, -> along an arc, <- "
         "against one)\n";
  const std::size_t head = full || rows <= FoldedLength ? rows : FoldedLength - 4;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row == head && row + 4 < rows) {
      out << "  ... " << rows - head - 4 << " more rows (--full shows all)\n";
      row = rows - 4;
    }
    const Pass& pass = account.passes[row];
    const Vertex sink = account.network->sink;
    out << "  " << (pass.count == 1 ? "pass " : "passes ") << PassRange(pass) << ": ";
    if (!pass.reachedSink) {
      std::vector<Vertex> full_;
      for (Vertex v = 1; v <= sink; ++v) {
        if (account.flow[v] >= account.network->capacity[v]) {
          full_.push_back(v);
        }
      }
      out << "no route to the sink; entered "
          << NodeList(Members(pass.entered, sink), full ? 0 : FoldedLength)
          << "; vertices without room: " << NodeList(full_, full ? 0 : FoldedLength) << "\n";
      continue;
    }
    out << RouteText(pass.route, full ? 0 : 2 * FoldedLength) << "\n      bottleneck "
        << pass.bottleneck;
    if (pass.setBy == 0) {
      out << " (no vertex entered has a smaller capacity)";
    } else {
      out << ", set by " << NodeName(pass.setBy)
          << (OnRoute(pass, pass.setBy) ? "" : ", a dead end");
    }
    out << "; booked " << pass.count * std::int64_t{pass.bottleneck};
    if (!pass.filled.empty()) {
      out << "; fills " << NodeList(pass.filled, 0);
    }
    out << "\n";
  }
}

void WriteFlows(std::ostream& out, const Account& account, bool full) {
  const Network& network = *account.network;
  out << "\nFinal flows (* full, ! over its capacity)\n"
      << "     node  group     capacity     flow\n";
  std::size_t shown = 0;
  for (Vertex v = 1; v <= network.sink; ++v) {
    const bool dull = account.flow[v] == 0 && v != network.sink;
    if (!full && dull && network.sink > static_cast<Vertex>(FoldedLength)) {
      continue;
    }
    const std::int32_t flow = account.flow[v];
    const std::int16_t cap = network.capacity[v];
    const char* mark = flow > cap ? "!" : flow == cap ? "*" : " ";
    out << "  " << mark << std::setw(6) << v - 1 << "  " << std::left << std::setw(8)
        << GroupOf(network, v) << std::right << std::setw(10) << cap << std::setw(9) << flow
        << "\n";
    ++shown;
  }
  if (shown < static_cast<std::size_t>(network.sink)) {
    out << "  (" << network.sink - static_cast<Vertex>(shown)
        << " vertices with flow 0 left out; --full shows all)\n";
  }
}

} // namespace

void WriteText(std::ostream& out, const Account& account, const std::string& name, bool full,
               std::size_t /*width*/) {
  out << "velk-explain: " << name << ": " << account.numbersRead << " numbers read, "
      << account.bytesRead << " bytes\n\n";
  if (account.failure) {
    WriteFailure(out, account);
  } else {
    out << "Result      " << *account.result << "   (velk writes this to velk.out)\n"
        << "Textbook    " << *account.textbookMaxFlow
        << "   (the maximum flow of the same network, each vertex holding its capacity)\n"
        << "Passes      " << account.passCount << ", " << account.passes.size()
        << " of them computed (the others repeat one exactly); the last found no route\n"
        << "            (vertices are named by node number, as velk.in names them: node 0 is "
           "the source)\n";
    const std::vector<std::vector<Difference>> differences = Differences(account);
    if (!differences.empty()) {
      out << "\nWhy they differ\n";
    }
    for (const std::vector<Difference>& group : differences) {
      const std::size_t shown = full ? group.size() : std::min(group.size(), FoldedLength / 2);
      for (std::size_t i = 0; i < shown; ++i) {
        out << "  - " << group[i].message << "\n";
      }
      if (shown < group.size()) {
        out << "    ... and " << group.size() - shown << " more like these (--full shows all)\n";
      }
    }
  }
  if (account.network) {
    WriteNetwork(out, account, full);
  }
  WriteFlags(out, account, full);
  if (!account.failure) {
    WritePasses(out, account, full);
    WriteFlows(out, account, full);
  }
}

} // namespace explain
