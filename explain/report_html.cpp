#include <algorithm>
#include <sstream>

#include "explain/describe.h"
#include "explain/page_assets.h"
#include "explain/report.h"

// The page holds everything it shows: its style, its script and the account as JSON. The
// summary, the failure, the final state and the pass table are plain HTML, so they show
// without the script; the script's renderer (page.js) draws the network from the account and
// puts its stepper, legend and tables in place of the plain ones.
namespace explain {

namespace {

// After the renderer, in the same script element: the page's call of it, on the account
// the page holds.
constexpr char StartScript[] =
    "velkPage.render(JSON.parse(document.getElementById('account').textContent),\n"
    "  document.getElementById('view'), {initialStep: "
    "Number(document.body.dataset.initialStep)});\n"
    "document.body.dataset.drawnAfter = performance.now().toFixed(0);\n";

std::string Html(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
    case '&':
      escaped += "&amp;";
      break;
    case '<':
      escaped += "&lt;";
      break;
    case '>':
      escaped += "&gt;";
      break;
    case '"':
      escaped += "&quot;";
      break;
    default:
      escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return escaped;
}

std::string Number(std::int64_t n) { return std::to_string(n); }

// 39208 as "39,208", for numbers in sentences.
std::string Grouped(std::int64_t n) {
  std::string digits = Number(n < 0 ? -n : n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return (n < 0 ? "-" : "") + digits;
}

std::string Range(const Pass& pass) {
  return pass.count == 1 ? Number(pass.first)
                         : Number(pass.first) + "&ndash;" + Number(pass.first + pass.count - 1);
}

std::string ReportWithoutLineEnd(const Failure& failure) {
  std::string report = failure.report;
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
    report.pop_back();
  }
  return report;
}

// "0 → 1 ← 2": steps along an arc and against one, each its own class.
std::string RouteHtml(const std::vector<RouteStep>& route) {
  std::string html;
  for (std::size_t i = 0; i < route.size(); ++i) {
    if (i > 0) {
      html += route[i].forward ? " <span class=\"along\">&rarr;</span> "
                               : " <span class=\"against\">&larr;</span> ";
    }
    html += Number(route[i].vertex - 1);
  }
  return html;
}

void WriteSummary(std::ostream& out, const Account& account) {
  out << "<section id=\"summary\" aria-labelledby=\"summary-heading\">\n"
         "<h2 id=\"summary-heading\">Summary</h2>\n";
  if (account.failure) {
    const Failure& failure = *account.failure;
    out << "<p class=\"answer\">velk stops with error <strong>" << failure.number
        << "</strong>: " << Html(MeaningOf(account)) << ".</p>\n<p>";
    if (failure.report.empty()) {
      out << "It prints nothing and ends with status " << failure.number << ".";
    } else {
      out << "It prints <code>" << Html(ReportWithoutLineEnd(failure))
          << "</code> and ends with status " << failure.number << ".";
    }
    out << " It writes nothing to velk.out; an existing one keeps its content.</p>\n";
  } else {
    out << "<p class=\"answer\">velk writes <strong id=\"result\">" << *account.result
        << "</strong> to velk.out. The textbook maximum flow of the same network is <strong "
           "id=\"textbook\">"
        << *account.textbookMaxFlow << "</strong>.</p>\n<p>";
    if (account.passCount == 1) {
      out << "1 pass, which found no route to the sink.";
    } else {
      out << Grouped(account.passCount) << " passes";
      if (account.passes.size() < static_cast<std::size_t>(account.passCount)) {
        out << ", " << account.passes.size()
            << " of them distinct (a range of passes alike is one step below)";
      }
      out << "; the last found no route to the sink.";
    }
    out << " The textbook flow lets each vertex but the source carry its capacity and no arc "
           "limit it.</p>\n";
  }
  out << "<p class=\"input-size\">" << Grouped(account.numbersRead) << " numbers read, "
      << Grouped(static_cast<std::int64_t>(account.bytesRead)) << " bytes."
      << (account.network ? " Vertices are named by node number, as velk.in names them: node 0 "
                            "is the source."
                          : "")
      << "</p>\n";
  const std::vector<std::vector<Difference>> differences = Differences(account);
  if (!differences.empty()) {
    out << "<h3>Why velk's answer differs</h3>\n<ul id=\"differences\">\n";
    for (const std::vector<Difference>& group : differences) {
      for (const Difference& point : group) {
        out << "<li data-code=\"" << point.code << "\">" << Html(point.message) << "</li>\n";
      }
    }
    out << "</ul>\n";
  } else if (account.result) {
    out << "<p>velk's answer is the maximum flow.</p>\n";
  }
  out << "</section>\n";
}

// Bytes of the input as text in a <pre>: a byte that is no printable ASCII is shown as its
// two hexadecimal digits in a box.
std::string InputText(const std::string& input, std::uint64_t from, std::uint64_t to) {
  std::string html;
  for (std::uint64_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
      html += Html(std::string(1, input[i]));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      html +=
          std::string("<span class=\"byte\" title=\"the byte 0x") + hex + "\">" + hex + "</span>";
    }
  }
  return html;
}

// The lines around the failing number, that number marked, as far as the bytes kept around
// it reach; a long line is cut to a window.
void WriteInputAround(std::ostream& out, const Account& account, const NumberRead& failing,
                      std::uint64_t line) {
  constexpr std::uint64_t Window = 60;
  constexpr std::uint64_t LinesAround = 2;
  // Places are taken in the kept bytes, from where they begin in the input.
  const Excerpt& around = account.failure->around;
  const std::string& input = around.bytes;
  NumberRead at = failing;
  at.offset -= around.offset;
  const bool cutBefore = around.offset > 0;
  const bool cutBehind = around.offset + input.size() < account.bytesRead;
  const auto isLineEnd = [&](std::uint64_t i) { return input[i] == '\n' || input[i] == '\r'; };
  const auto lineStart = [&](std::uint64_t i) {
    while (i > 0 && !isLineEnd(i - 1)) {
      --i;
    }
    return i;
  };
  const auto lineEnd = [&](std::uint64_t i) {
    while (i < input.size() && !isLineEnd(i)) {
      ++i;
    }
    return i;
  };
  const auto nextLine = [&](std::uint64_t end) { // past the line end at end
    return end + (end + 1 < input.size() && input[end] == '\r' && input[end + 1] == '\n' ? 2 : 1);
  };
  // The first line shown, walking back over line ends (CR LF counts once).
  std::uint64_t start = lineStart(std::min<std::uint64_t>(at.offset, input.size()));
  std::uint64_t firstLine = line;
  while (firstLine > 1 && line - firstLine < LinesAround && start > 0) {
    std::uint64_t end = start - 1;
    if (end > 0 && input[end] == '\n' && input[end - 1] == '\r') {
      --end;
    }
    start = lineStart(end);
    --firstLine;
  }
  out << "<pre class=\"input\" aria-label=\"the input around the failing number\">";
  for (std::uint64_t n = firstLine; n <= line + LinesAround && start <= input.size(); ++n) {
    const std::uint64_t end = lineEnd(start);
    std::uint64_t from = start;
    std::uint64_t to = std::min(end, start + 2 * Window);
    if (n == line) {
      from = at.offset > start + Window ? at.offset - Window : start;
      to = std::min(end, at.offset + at.length + Window);
    }
    out << "<span class=\"line-number\">" << n << "</span>"
        << (from > start || (start == 0 && cutBefore) ? "&hellip;" : "");
    if (n == line) {
      out << InputText(input, from, at.offset) << "<mark id=\"failing\">"
          << (at.length == 0 ? "<span class=\"end\">end of input</span>"
                             : InputText(input, at.offset, at.offset + at.length))
          << "</mark>" << InputText(input, at.offset + at.length, to);
    } else {
      out << InputText(input, from, to);
    }
    out << (to < end || (to == input.size() && cutBehind) ? "&hellip;" : "") << "\n";
    if (end >= input.size()) {
      break;
    }
    start = nextLine(end);
    if (start >= input.size()) {
      break; // the last line end ends the text; no empty line behind it
    }
  }
  out << "</pre>\n";
}

void WriteFailure(std::ostream& out, const Account& account) {
  const Failure& failure = *account.failure;
  if (!failure.at) {
    return;
  }
  const NumberRead& at = *failure.at;
  out << "<section id=\"failure\" aria-labelledby=\"failure-heading\">\n"
         "<h2 id=\"failure-heading\">Where it stops</h2>\n<p>Number "
      << at.ordinal << " of the file, " << Html(ReadingOf(at)) << ": line " << failure.line
      << ", column " << failure.column << ", byte offset " << at.offset << ".</p>\n";
  WriteInputAround(out, account, at, failure.line);
  out << "</section>\n";
}

void WritePassTable(std::ostream& out, const Account& account) {
  const Network& network = *account.network;
  out << "<section id=\"passes\" aria-labelledby=\"passes-heading\">\n"
         "<h2 id=\"passes-heading\">Passes</h2>\n"
         "<p>One row for each distinct pass; a row of several passes books its amount once a "
         "pass. Routes by node number: &rarr; a step along an arc, &larr; a step back against "
         "one.</p>\n"
         "<table id=\"pass-table\">\n<thead><tr><th scope=\"col\">Passes</th>"
         "<th scope=\"col\">Route</th><th scope=\"col\">Bottleneck</th>"
         "<th scope=\"col\">Booked</th><th scope=\"col\">Dead ends entered</th>"
         "<th scope=\"col\">Fills</th></tr></thead>\n<tbody>\n";
  for (std::size_t row = 0; row < account.passes.size(); ++row) {
    const Pass& pass = account.passes[row];
    out << "<tr id=\"pass-row-" << row << "\" data-first=\"" << pass.first << "\" data-count=\""
        << pass.count << "\"><th scope=\"row\">" << Range(pass) << "</th>";
    const std::string deadEnds = NodeList(DeadEnds(pass, network.sink), 0);
    if (pass.reachedSink) {
      out << "<td class=\"route\">" << RouteHtml(pass.route) << "</td><td>" << pass.bottleneck;
      if (pass.setBy == 0) {
        out << ": no vertex entered has a smaller capacity";
      } else {
        const bool onRoute = std::ranges::any_of(
            pass.route, [&](const RouteStep& step) { return step.vertex == pass.setBy; });
        out << ", set by node " << pass.setBy - 1 << (onRoute ? "" : ", a dead end");
      }
      const std::int64_t booked = pass.count * std::int64_t{pass.bottleneck};
      out << "</td><td>" << booked;
      if (pass.count > 1) {
        out << " (" << pass.bottleneck << " a pass)";
      }
      out << "</td><td>" << deadEnds << "</td><td>" << NodeList(pass.filled, 0) << "</td>";
    } else {
      std::vector<Vertex> withoutRoom;
      for (Vertex v = 1; v <= network.sink; ++v) {
        if (account.flow[v] >= network.capacity[v]) {
          withoutRoom.push_back(v);
        }
      }
      out << "<td class=\"route\">no route to the sink</td><td>&ndash;</td><td>0</td><td>"
          << deadEnds << "</td><td>none; without room: " << NodeList(withoutRoom, 0) << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

void WriteFinalState(std::ostream& out, const Account& account) {
  const Network& network = *account.network;
  out << "<section id=\"final\" aria-labelledby=\"final-heading\">\n"
         "<h2 id=\"final-heading\">Final state</h2>\n"
         "<table id=\"final-table\">\n<thead><tr><th scope=\"col\">Node</th>"
         "<th scope=\"col\">Group</th><th scope=\"col\">Capacity</th><th scope=\"col\">Flow</th>"
         "<th scope=\"col\">State</th></tr></thead>\n<tbody>\n";
  for (Vertex v = 1; v <= network.sink; ++v) {
    const std::int16_t capacity = network.capacity[v];
    const std::int32_t flow = account.flow[v];
    out << "<tr"
        << (flow > capacity    ? " class=\"over\""
            : flow == capacity ? " class=\"full\""
                               : "")
        << "><td>" << v - 1 << "</td><td>" << GroupOf(network, v) << "</td><td>" << capacity
        << "</td><td>" << flow << "</td><td>"
        << (flow > capacity    ? "! over its capacity"
            : flow == capacity ? "* full"
                               : "")
        << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

// What the renderer of the page's script replaces: the network's section, which says that
// the picture needs the script, and the pass table and final state, which show without it.
void WriteView(std::ostream& out, const Account& account) {
  out << "<div id=\"view\">\n<section id=\"network\" aria-labelledby=\"network-heading\">\n"
         "<h2 id=\"network-heading\">The network, pass by pass</h2>\n"
         "<noscript><p>The picture and the stepper need JavaScript; the pass table below lists "
         "every route, and the final state every flow.</p></noscript>\n</section>\n";
  WritePassTable(out, account);
  WriteFinalState(out, account);
  out << "</div>\n";
}

void WriteInputAsRead(std::ostream& out, const Account& account) {
  const Network& network = *account.network;
  const auto firstMiddle = static_cast<Vertex>(network.firstCount + 2);
  const auto firstLast = static_cast<Vertex>(firstMiddle + network.middleCount);
  out << "<section id=\"input\" aria-labelledby=\"input-heading\">\n"
         "<h2 id=\"input-heading\">The input as read</h2>\n<p>N = "
      << network.firstCount << ", M = " << network.middleCount << ", K = " << network.lastCount
      << ": the sink is node " << network.sink - 1
      << ". Every vertex outside the middle group has capacity 30000.";
  if (network.middleCount > 0) {
    out << " The middle group's capacities:";
    for (Vertex v = firstMiddle; v < firstLast; ++v) {
      out << (v == firstMiddle ? " " : ", ") << v - 1 << ":&nbsp;" << network.capacity[v];
    }
    out << ".";
  }
  out << "</p>\n";
  if (!account.flags.empty()) {
    out << "<h3>Worth a look</h3>\n<ul id=\"flags\">\n";
  }
  std::size_t shownOfKind = 0;
  std::size_t hiddenOfKind = 0;
  for (std::size_t i = 0; i < account.flags.size(); ++i) {
    const Flag& flag = account.flags[i];
    if (i > 0 && flag.kind != account.flags[i - 1].kind) {
      shownOfKind = 0;
    }
    if (shownOfKind < FoldedLength / 2) {
      out << "<li data-code=\"" << FlagCode(flag.kind) << "\">" << Html(FlagText(account, flag))
          << "</li>\n";
      ++shownOfKind;
    } else {
      ++hiddenOfKind;
    }
    if ((i + 1 == account.flags.size() || account.flags[i + 1].kind != flag.kind) &&
        hiddenOfKind > 0) {
      out << "<li class=\"more\">and " << Grouped(static_cast<std::int64_t>(hiddenOfKind))
          << " more of this kind (velk-explain --full lists them all)</li>\n";
      hiddenOfKind = 0;
    }
  }
  if (!account.flags.empty()) {
    out << "</ul>\n";
  }
  if (account.changedCount > static_cast<std::int64_t>(KeptChanges)) {
    out << "<p>" << Grouped(account.changedCount)
        << " numbers in all are changed by their 16-bit storage.</p>\n";
  }
  out << "</section>\n";
}

// The account for the script, less the flags it does not read, in a <script> element: "<"
// only ever stands inside a JSON string, where \u003c means the same and cannot end the
// element.
void WriteAccount(std::ostream& out, const Account& account) {
  std::ostringstream json;
  WriteJson(json, account, false);
  std::string text = json.str();
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  out << "<script type=\"application/json\" id=\"account\">" << safe << "</script>\n";
}

} // namespace

void WriteHtml(std::ostream& out, const Account& account, const std::string& path,
               std::int64_t pass) {
  std::size_t initial = 0;
  for (std::size_t row = 0; row < account.passes.size(); ++row) {
    if (pass >= account.passes[row].first &&
        pass < account.passes[row].first + account.passes[row].count) {
      initial = row;
    }
  }
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>velk-explain: "
      << Html(path) << "</title>\n<style>\n"
      << PageStyle << "</style>\n</head>\n<body data-initial-step=\"" << initial << "\">\n"
      << "<header><h1>velk-explain <span class=\"path\">" << Html(path)
      << "</span></h1></header>\n<main>\n";
  WriteSummary(out, account);
  if (account.failure) {
    WriteFailure(out, account);
  }
  if (account.network && account.result) {
    WriteView(out, account);
  }
  if (account.network) {
    WriteInputAsRead(out, account);
  }
  out << "</main>\n";
  WriteAccount(out, account);
  out << "<script>\n" << PageScript << StartScript << "</script>\n</body>\n</html>\n";
}

} // namespace explain
