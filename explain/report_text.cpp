#include <algorithm>
#include <iomanip>
#include <limits>
#include <sstream>

#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

std::string Number(std::int64_t n) { return std::to_string(n); }

// The account's lines, each at most width columns. A paragraph is broken at blanks, its
// first line led by its lead and the others by hang blanks; a step of a route ("-> 3") is
// never broken, and a word wider than a line stands on a line of its own.
class Lines {
public:
  Lines(std::ostream& to, std::size_t columns) : out(to), width(columns) {}

  void Put(const std::string& lead, std::size_t hang, const std::string& text) {
    std::string line = lead;
    bool empty = true; // nothing of text on the line yet
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t wordStart = text.find_first_not_of(' ', at);
      if (wordStart == std::string::npos) {
        break;
      }
      std::size_t wordEnd = text.find(' ', wordStart);
      const std::string_view first(text.data() + wordStart,
                                   (wordEnd == std::string::npos ? text.size() : wordEnd) -
                                       wordStart);
      if ((first == "->" || first == "<-") && wordEnd != std::string::npos) {
        wordEnd = text.find(' ', text.find_first_not_of(' ', wordEnd));
      }
      wordEnd = wordEnd == std::string::npos ? text.size() : wordEnd;
      const std::string gap = text.substr(at, wordStart - at);
      const std::string word = text.substr(wordStart, wordEnd - wordStart);
      if (!empty && line.size() + gap.size() + word.size() > width) {
        out << line << "\n";
        line = std::string(hang, ' ') + word;
      } else {
        line += gap + word;
      }
      empty = false;
      at = wordEnd;
    }
    out << line << "\n";
  }

  // A line as it is: a table's, or the input's.
  void Raw(const std::string& line) { out << line << "\n"; }
  void Blank() { out << "\n"; }

  std::size_t Width() const { return width; }

private:
  std::ostream& out;
  std::size_t width;
};

// Labels of the summary, and the indent of what follows them.
constexpr std::size_t LabelWidth = 12;
std::string Label(const std::string& label) {
  return label + std::string(LabelWidth - label.size(), ' ');
}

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

// The input line of the failing number, with a caret under its text. A line wider than the
// account is cut to a window around the text.
void ShowInLine(Lines& lines, const Account& account) {
  const Failure& failure = *account.failure;
  const NumberRead& number = *failure.at;
  const Excerpt& around = failure.around;
  const std::string label = "  " + Number(static_cast<std::int64_t>(number.line)) + " | ";
  // Room on either side of the text: the line less its label and two marks of "...".
  constexpr std::size_t Dots = 3;
  const std::size_t room = lines.Width() > label.size() + number.length + 2 * Dots
                               ? (lines.Width() - label.size() - number.length - 2 * Dots) / 2
                               : 0;
  const std::uint64_t kept = around.offset + around.bytes.size();
  const auto byteAt = [&around](std::uint64_t at) { return around.bytes[at - around.offset]; };
  const std::uint64_t lineStart = number.offset - (number.column - 1);
  std::uint64_t end = number.offset + number.length;
  while (end < kept && byteAt(end) != '\n' && byteAt(end) != '\r') {
    ++end;
  }
  const std::uint64_t from = std::max(
      {lineStart, around.offset, number.offset - std::min<std::uint64_t>(number.offset, room)});
  const std::uint64_t to = std::min<std::uint64_t>(end, number.offset + number.length + room);
  const std::string lead = from > lineStart ? "..." : "";
  const bool goesOn = to < end || (to == kept && kept < account.bytesRead);
  std::string shown;
  for (std::uint64_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(byteAt(i));
    shown += byte < 0x20 || byte >= 0x7F ? ' ' : static_cast<char>(byte); // one column a byte
  }
  lines.Raw(label + lead + shown + (goesOn ? "..." : ""));
  lines.Raw(std::string(label.size() - 2, ' ') + "| " +
            std::string(lead.size() + (number.offset - from), ' ') + "^" +
            std::string(number.length > 1 ? number.length - 1 : 0, '~'));
}

void WriteFailure(Lines& lines, const Account& account) {
  const Failure& failure = *account.failure;
  const std::string meaning = Number(failure.number) + ": " + MeaningOf(account);
  const char* untouched = "velk writes nothing to velk.out; an existing one keeps its content.";
  if (failure.report.empty()) {
    lines.Put(Label("Failure"), LabelWidth,
              "no report line: velk ends with status " + Number(failure.number));
    lines.Put(Label("Meaning"), LabelWidth, meaning);
    lines.Put(Label("Stopped"), LabelWidth,
              "after " + Number(account.numbersRead) + " numbers and " +
                  std::to_string(account.bytesRead) + " bytes read");
    lines.Blank();
    lines.Put("", 0, untouched);
    return;
  }
  std::string report = failure.report;
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
    report.pop_back();
  }
  lines.Put(Label("Failure"), LabelWidth,
            report + "   (velk prints this and ends with status " + Number(failure.number) + ")");
  lines.Put(Label("Meaning"), LabelWidth, meaning);
  if (failure.at) {
    const NumberRead& at = *failure.at;
    lines.Put(Label("Where"), LabelWidth,
              "number " + Number(at.ordinal) + " of the file, " + ReadingOf(at));
    lines.Put(std::string(LabelWidth, ' '), LabelWidth,
              "line " + std::to_string(failure.line) + ", column " +
                  std::to_string(failure.column) + ", byte offset " + std::to_string(at.offset) +
                  ": " +
                  (at.length != 0                        ? QuotedBytes(TextOf(account, at))
                   : failure.readFailed                  ? "no text: the read failed"
                   : at.next == velk::reading::EndOfText ? "no text: a byte 0x1A ends the input"
                                                         : "no text: the input had ended"));
    if (!failure.readFailed) {
      lines.Blank();
      ShowInLine(lines, account);
    }
  }
  lines.Blank();
  lines.Put("", 0, untouched);
}

void WriteSummary(Lines& lines, const Account& account, bool full) {
  const std::int32_t result = *account.result;
  lines.Put(Label("Result"), LabelWidth, Number(result) + "   (velk writes this to velk.out)");
  if (result > std::numeric_limits<std::int16_t>::max()) {
    lines.Put(std::string(LabelWidth, ' '), LabelWidth,
              "past " + Number(std::numeric_limits<std::int16_t>::max()) +
                  ", the largest 16-bit flow: velk keeps flows in 32 bits and writes the "
                  "result whole");
  }
  lines.Put(Label("Textbook"), LabelWidth,
            Number(*account.textbookMaxFlow) +
                "   (the textbook maximum flow of the same network)");
  const auto computed = static_cast<std::int64_t>(account.passes.size());
  lines.Put(Label("Passes"), LabelWidth,
            account.passCount == 1 ? "1: it found no route"
            : computed == account.passCount
                ? Number(account.passCount) + ", each computed; the last found no route"
                : Number(account.passCount) + ", " + Number(computed) +
                      " of them computed (the others repeat one exactly); the last found no "
                      "route");
  lines.Put(std::string(LabelWidth, ' '), LabelWidth + 1,
            "(vertices by node number as in velk.in: node 0 is the source)");
  const std::vector<std::vector<Difference>> differences = DifferencesTold(account);
  if (differences.empty()) {
    return;
  }
  lines.Blank();
  lines.Put("", 2, "Why they differ");
  for (const std::vector<Difference>& group : differences) {
    const std::size_t shown = full ? group.size() : std::min(group.size(), FoldedLength / 2);
    for (std::size_t i = 0; i < shown; ++i) {
      lines.Put("  - ", 4, group[i].message);
    }
    if (shown < group.size()) {
      lines.Put("    ", 4,
                "... and " + Number(static_cast<std::int64_t>(group.size() - shown)) +
                    " more like these (--full shows all)");
    }
  }
}

void WriteNetwork(Lines& lines, const Account& account, bool full) {
  const Network& network = *account.network;
  const std::size_t most = full ? 0 : FoldedLength;
  const Vertex firstMiddle = static_cast<Vertex>(network.firstCount + 2);
  const Vertex firstLast = static_cast<Vertex>(firstMiddle + network.middleCount);
  lines.Blank();
  lines.Put("", 2, "The input as read");
  lines.Put("  ", 4,
            "N = " + Number(network.firstCount) + ", M = " + Number(network.middleCount) +
                ", K = " + Number(network.lastCount) + ": source node 0, first group " +
                Span(1, network.firstCount) + ", middle group " +
                Span(firstMiddle - 1, firstLast - 2) + ", last group " +
                Span(firstLast - 1, network.sink - 2) + ", sink node " + Number(network.sink - 1));
  if (network.middleCount > 0) {
    std::string capacities =
        "capacities of the middle group (others " + Number(velk::UnlimitedCapacity) + "):";
    std::size_t shown = 0;
    for (Vertex v = firstMiddle; v < firstLast; ++v, ++shown) {
      if (most != 0 && shown == most) {
        capacities += " ... (" + Number(firstLast - v) + " more)";
        break;
      }
      capacities += " " + Number(v - 1) + ":" + Number(network.capacity[v]);
    }
    lines.Put("  ", 4, capacities);
  }
  lines.Put("  ", 4,
            "arcs (node -> nodes it leads to; the source's and the last group's are added):");
  const Vertex lastListed =
      full ? firstLast : std::min<Vertex>(firstLast, static_cast<Vertex>(2 + most));
  for (Vertex v = 2; v < lastListed; ++v) {
    const std::vector<Vertex> targets = Members(network.link[v], velk::MaxVertex);
    const auto distinct = static_cast<std::int64_t>(targets.size());
    std::string arcs =
        Number(v - 1) + " (" + GroupOf(network, v) + ") -> " + NodeList(targets, most);
    if (network.arcsRead[v] != distinct) {
      arcs += "   [" + Number(network.arcsRead[v]) + " node numbers read]";
    }
    lines.Put("    ", 8, arcs);
  }
  if (firstLast == 2) {
    lines.Put("    ", 8, "none: the input lists no first or middle vertex");
  }
  if (lastListed < firstLast) {
    lines.Put("    ", 8,
              "... " + Number(firstLast - lastListed) + " more arc lists (--full shows all)");
  }
}

void WriteFlags(Lines& lines, const Account& account, bool full) {
  if (account.flags.empty()) {
    return;
  }
  lines.Blank();
  lines.Put("", 2, "Worth a look");
  std::size_t shownOfKind = 0;
  std::size_t hiddenOfKind = 0;
  for (std::size_t i = 0; i < account.flags.size(); ++i) {
    const Flag& flag = account.flags[i];
    if (i > 0 && flag.kind != account.flags[i - 1].kind) {
      shownOfKind = 0;
    }
    if (full || shownOfKind < FoldedLength / 2) {
      lines.Put("  - ", 4, FlagText(account, flag));
      ++shownOfKind;
    } else {
      ++hiddenOfKind;
    }
    const bool kindEnds = i + 1 == account.flags.size() || account.flags[i + 1].kind != flag.kind;
    if (kindEnds && hiddenOfKind > 0) {
      lines.Put("    ", 4,
                "... and " + Number(static_cast<std::int64_t>(hiddenOfKind)) +
                    " more of this kind");
      hiddenOfKind = 0;
    }
  }
  if (account.changedCount > static_cast<std::int64_t>(KeptChanges)) {
    lines.Put("  - ", 4,
              Number(account.changedCount) + " numbers in all are changed by their 16-bit storage");
  }
}

void WritePasses(Lines& lines, const Account& account, bool full) {
  const std::size_t most = full ? 0 : FoldedLength;
  const std::size_t rows = account.passes.size();
  const Vertex sink = account.network->sink;
  lines.Blank();
  lines.Put("", 2, "Passes (a row per distinct pass; -> a step along an arc, <- against one)");
  const std::size_t head = full || rows <= FoldedLength ? rows : FoldedLength - 4;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row == head && row + 4 < rows) {
      lines.Put("  ", 6,
                "... " + Number(static_cast<std::int64_t>(rows - head - 4)) +
                    " more rows (--full shows all)");
      row = rows - 4;
    }
    const Pass& pass = account.passes[row];
    const std::string name = (pass.count == 1 ? "pass " : "passes ") + PassRange(pass) + ": ";
    if (!pass.reachedSink) {
      std::vector<Vertex> withoutRoom;
      for (Vertex v = 1; v <= sink; ++v) {
        if (account.flow[v] >= account.network->capacity[v]) {
          withoutRoom.push_back(v);
        }
      }
      lines.Put("  ", 6,
                name + "no route to the sink; entered " +
                    NodeList(Members(pass.entered, sink), most) +
                    "; vertices without room: " + NodeList(withoutRoom, most));
      continue;
    }
    lines.Put("  ", 6, name + RouteText(pass.route, full ? 0 : 2 * FoldedLength));
    std::string detail = "bottleneck " + Number(pass.bottleneck);
    if (pass.setBy == 0) {
      detail += " (no vertex entered has a smaller capacity)";
    } else {
      detail +=
          ", set by " + NodeName(pass.setBy) + (OnRoute(pass, pass.setBy) ? "" : ", a dead end");
    }
    detail += "; booked " + Number(pass.count * std::int64_t{pass.bottleneck});
    if (!pass.filled.empty()) {
      detail += "; fills " + NodeList(pass.filled, 0);
    }
    const std::vector<Vertex> deadEnds = DeadEnds(pass, sink);
    if (!deadEnds.empty()) {
      detail += "; dead ends " + NodeList(deadEnds, most);
    }
    lines.Put("      ", 8, detail);
  }
}

void WriteFlows(Lines& lines, const Account& account, bool full) {
  const Network& network = *account.network;
  lines.Blank();
  lines.Put("", 2, "Final flows (* full, ! over its capacity)");
  lines.Raw("     node  group     capacity     flow");
  std::size_t shown = 0;
  for (Vertex v = 1; v <= network.sink; ++v) {
    const bool dull = account.flow[v] == 0 && v != network.sink;
    if (!full && dull && network.sink > static_cast<Vertex>(FoldedLength)) {
      continue;
    }
    const std::int32_t flow = account.flow[v];
    const std::int16_t cap = network.capacity[v];
    const char* mark = flow > cap ? "!" : flow == cap ? "*" : " ";
    std::ostringstream row;
    row << "  " << mark << std::setw(6) << v - 1 << "  " << std::left << std::setw(8)
        << GroupOf(network, v) << std::right << std::setw(10) << cap << std::setw(9) << flow;
    lines.Raw(row.str());
    ++shown;
  }
  if (shown < static_cast<std::size_t>(network.sink)) {
    lines.Put("  ", 3,
              "(" + Number(network.sink - static_cast<Vertex>(shown)) +
                  " vertices with flow 0 left out; --full shows all)");
  }
}

} // namespace

void WriteText(std::ostream& out, const Account& account, const std::string& name, bool full,
               std::size_t width) {
  Lines lines(out, width);
  lines.Put("", 4,
            "velk-explain: " + name + ": " + Number(account.numbersRead) + " numbers read, " +
                std::to_string(account.bytesRead) + " bytes");
  lines.Blank();
  if (account.failure) {
    WriteFailure(lines, account);
  } else {
    WriteSummary(lines, account, full);
  }
  if (account.network) {
    WriteNetwork(lines, account, full);
  }
  WriteFlags(lines, account, full);
  if (!account.failure) {
    WritePasses(lines, account, full);
    WriteFlows(lines, account, full);
  }
}

} // namespace explain
