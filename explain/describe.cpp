#include "explain/describe.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

namespace explain {

namespace {

template <typename Whole> std::string Number(Whole n) { return std::to_string(n); }

// A $ text is a 32-bit pattern: its significant digits are at most these.
constexpr int HexadecimalDigits = std::numeric_limits<std::uint32_t>::digits / 4;

// N+M+K at most: the source, the sink and these fill the tables.
constexpr int MaxCountSum = velk::MaxVertex - 2;

std::string Passes(const Pass& pass) {
  return pass.count == 1
             ? "pass " + Number(pass.first)
             : "passes " + Number(pass.first) + "-" + Number(pass.first + pass.count - 1);
}

void Escape(std::string& into, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  into += escape;
}

} // namespace

std::string QuotedBytes(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      Escape(quoted, byte);
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

namespace {

// The length of the UTF-8 character at text[at] that is no control, or 0.
std::size_t PrintableCharacter(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0x20 && lead < 0x7F) {
    return 1;
  }
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) {
    return 0;
  }
  std::uint32_t point = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0U) != 0x80U) {
      return 0;
    }
    point = point << 6U | (next & 0x3FU);
  }
  constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = point >= Least[length] && point <= 0x10FFFF &&
                     (point < 0xD800 || point > 0xDFFF) && (point < 0x80 || point > 0x9F);
  return valid ? length : 0;
}

bool AllDigits(const std::string& text, std::size_t from) {
  if (from >= text.size()) {
    return false;
  }
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

// Why a number text is not a valid number.
std::string WhyInvalid(const NumberRead& number) {
  const std::string text(number.text.data(), number.length);
  std::string why = QuotedBytes(text);
  if (text.size() == velk::MaxNumberLength) {
    // Nothing is cut unless the bytes behind the text go on.
    const bool cut = number.next > velk::reading::HighestSeparator;
    why += cut ? " is too long: a number text ends after " + Number(velk::MaxNumberLength) +
                     " bytes, though these go on, and it"
               : " is too long (" + Number(velk::MaxNumberLength) + " bytes) and";
  }
  const std::size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (AllDigits(text, sign)) {
    return why + " lies outside the 32-bit range " +
           Number(std::numeric_limits<std::int32_t>::min()) + " to " +
           Number(std::numeric_limits<std::int32_t>::max());
  }
  if (sign < text.size() && text[sign] == '$' && text.size() > sign + 1) {
    return why + " has more than " + Number(HexadecimalDigits) +
           " significant hexadecimal digits, or a byte that is none";
  }
  return why +
         " is no whole number: a number is decimal with an optional sign, or $ and hexadecimal "
         "digits";
}

} // namespace

std::string NodeName(Vertex v) { return "node " + Number(v - 1); }

std::string ShownName(const std::string& name) {
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = PrintableCharacter(name, at);
    if (length == 0) {
      Escape(shown, static_cast<unsigned char>(name[at++]));
    } else {
      shown.append(name, at, length);
      at += length;
    }
  }
  return shown;
}

const char* GroupOf(const Network& network, Vertex v) {
  if (v == velk::source) {
    return "source";
  }
  if (v < network.firstCount + 2) {
    return "first";
  }
  if (v < network.firstCount + network.middleCount + 2) {
    return "middle";
  }
  if (v < network.sink) {
    return "last";
  }
  return v == network.sink ? "sink" : "outside";
}

std::string ReadingOf(const NumberRead& number) {
  switch (number.what) {
  case Reading::FirstCount:
    return "N, the size of the first group";
  case Reading::MiddleCount:
    return "M, the size of the middle group";
  case Reading::LastCount:
    return "K, the size of the last group";
  case Reading::Capacity:
    return "the capacity of " + NodeName(number.vertex);
  case Reading::ArcCount:
    return "the arc count of " + NodeName(number.vertex);
  case Reading::Node:
    return "node number " + Number(number.arc) + " of the arc list of " + NodeName(number.vertex);
  }
  return "";
}

std::string TextOf(const Account& /*account*/, const NumberRead& number) {
  return {number.text.data(), static_cast<std::size_t>(number.length)};
}

std::string MeaningOf(const Account& account) {
  const Failure& failure = *account.failure;
  if (failure.number == failure::InvalidNumber && failure.at) {
    return WhyInvalid(*failure.at);
  }
  if (failure.number == failure::LimitExceeded) {
    if (failure.place == velk::place::NodeLimit && failure.at) {
      return "the node number " + Number(static_cast<std::int16_t>(failure.at->value)) +
             " lies outside 0 to " + Number(velk::MaxNode) + ": the tables hold " +
             Number(velk::MaxVertex) + " vertices";
    }
    if (account.counts[2]) {
      std::int64_t sum = 0;
      for (const auto& count : account.counts) {
        sum += static_cast<std::int16_t>(count->value);
      }
      return "N, M and K must each be 0 or more and N+M+K at most " + Number(MaxCountSum) +
             "; here they are " + Number(static_cast<std::int16_t>(account.counts[0]->value)) +
             ", " + Number(static_cast<std::int16_t>(account.counts[1]->value)) + " and " +
             Number(static_cast<std::int16_t>(account.counts[2]->value)) + " (sum " + Number(sum) +
             ")";
    }
  }
  const failure::Meaning* row = failure::MeaningOf(static_cast<std::int16_t>(failure.number));
  if (row == nullptr) {
    return "a status that no failure of velk has";
  }
  std::string text = row->text;
  if (row->holds == failure::Holds::Others && failure::thisSystem == failure::System::Posix) {
    text += std::string(" (") + std::strerror(failure.number) + ")"; // an errno's own words
  } else if (row->first == failure::DeviceErrorBase && row->last == failure::DeviceErrorLast) {
    text += " (here " + Number(failure.number - failure::DeviceErrorBase) + ")";
  }
  return text;
}

std::string RouteText(const std::vector<RouteStep>& route, std::size_t most) {
  std::string text;
  const std::size_t head = most == 0 || route.size() <= most ? route.size() : most - most / 3;
  const std::size_t tail = head == route.size() ? route.size() : route.size() - most / 3;
  for (std::size_t i = 0; i < route.size(); ++i) {
    if (i == head && i < tail) {
      text += " ... (" + Number(static_cast<std::int64_t>(tail - head)) + " steps)";
      i = tail;
    }
    if (i > 0) {
      text += route[i].forward ? " -> " : " <- ";
    }
    text += Number(route[i].vertex - 1);
  }
  return text;
}

std::string NodeList(const std::vector<Vertex>& vertices, std::size_t most) {
  std::string text;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    std::size_t j = i;
    while (j + 1 < vertices.size() && vertices[j + 1] == vertices[j] + 1) {
      ++j;
    }
    if (most != 0 && shown == most) {
      text += ", ... (" + Number(static_cast<std::int64_t>(vertices.size() - i)) + " more)";
      break;
    }
    if (!text.empty()) {
      text += ", ";
    }
    text += Number(vertices[i] - 1);
    if (j > i) {
      text += j == i + 1 ? ", " : "-";
      text += Number(vertices[j] - 1);
    }
    ++shown;
    i = j;
  }
  return text.empty() ? "none" : text;
}

std::string FlagText(const Account& account, const Flag& flag) {
  const std::string node = NodeName(flag.vertex);
  std::string where;
  if (flag.number) {
    where = " (number " + Number(flag.number->ordinal) + ", line " + Number(flag.number->line) +
            ", column " + Number(flag.number->column) + ")";
  }
  switch (flag.kind) {
  case FlagKind::Stored16:
    return ReadingOf(*flag.number) + ": " + Number(flag.number->value) + " is stored as " +
           Number(static_cast<std::int16_t>(flag.number->value)) + " in 16 bits" + where;
  case FlagKind::ReadPastEnd:
    return (flag.number->next == velk::reading::EndOfText ? "a byte 0x1A ends the input before "
                                                          : "the input ends before ") +
           ReadingOf(*flag.number) +
           (flag.count == 1   ? ": it reads as 0"
            : flag.count == 2 ? ": it and 1 more number read as 0"
                              : ": it and " + Number(flag.count - 1) + " more numbers read as 0") +
           where;
  case FlagKind::NegativeArcCount:
    return node + " has the arc count " + Number(static_cast<std::int16_t>(flag.number->value)) +
           ": no node numbers follow" + where;
  case FlagKind::ArcIntoSource:
    return node + " leads into the source: the source can step back into it against that arc";
  case FlagKind::SelfArc:
    return node + " leads to itself: the arc is never used";
  case FlagKind::RepeatedArc:
    return node + " names " + Number(flag.count) +
           (flag.count == 1 ? " node number" : " node numbers") +
           " again that it listed already (one arc each), first " + NodeName(flag.target) + where;
  case FlagKind::ArcBackward:
    return node + " (" + GroupOf(*account.network, flag.vertex) + ") leads to " +
           NodeName(flag.target) + " (" + GroupOf(*account.network, flag.target) +
           "), in its own group or a lower one";
  case FlagKind::ArcPastSink:
    return node + " leads to " + NodeName(flag.target) +
           ", past the sink: stored, never examined by the search";
  case FlagKind::CapacityNotPositive:
    return node + " has capacity " + Number(account.network->capacity[flag.vertex]) +
           ": it is never entered";
  case FlagKind::CapacityAboveUnlimited:
    return node + " has capacity " + Number(account.network->capacity[flag.vertex]) + ", above " +
           Number(velk::UnlimitedCapacity) + ": it never lowers the bottleneck";
  case FlagKind::Unreachable:
    return node + " (" + GroupOf(*account.network, flag.vertex) +
           ") cannot be reached from the source by any search";
  }
  return "";
}

namespace {

// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// What took a vertex past its capacity: the pass whose last repeat booked it there, with
// the room the vertex had before it. Vertices alike in all of it can be told as one.
struct Overfilling {
  std::int16_t capacity;
  std::int32_t flow; // at the end
  const Pass* pass;
  std::int64_t room;
  bool operator==(const Overfilling&) const = default;
};

// The bottleneck's vertex, when it is a dead end that the route does not pass; else 0.
Vertex DeadEndThatSet(const Pass& pass) {
  const bool onRoute = std::ranges::any_of(
      pass.route, [&](const RouteStep& step) { return step.vertex == pass.setBy; });
  return onRoute ? Vertex{0} : pass.setBy;
}

Difference OverCapacity(const Network& network, const Overfilling& why,
                        const std::vector<Vertex>& vertices) {
  const Pass& pass = *why.pass;
  std::string text;
  if (vertices.size() == 1) {
    text = NodeName(vertices[0]) + " (" + GroupOf(network, vertices[0]) + ", capacity " +
           Number(why.capacity) + ") ends";
  } else {
    std::vector<std::string> names;
    names.reserve(vertices.size());
    for (const Vertex v : vertices) {
      names.push_back(Number(v - 1) + " (" + GroupOf(network, v) + ")");
    }
    text = "nodes " + Joined(names) + ", each of capacity " + Number(why.capacity) + ", end";
  }
  text += " with flow " + Number(why.flow) + ": " + (pass.count > 1 ? "the last of " : "") +
          Passes(pass) + " booked " + Number(pass.bottleneck) +
          (vertices.size() == 1 ? " on it while it had room " : " on each while it had room ") +
          Number(why.room);
  Difference point{"over_capacity", vertices, "", why.flow - why.capacity};
  if (const Vertex deadEnd = DeadEndThatSet(pass); deadEnd != 0) {
    text += "; the bottleneck " + Number(pass.bottleneck) + " was set by the dead end " +
            NodeName(deadEnd) + ", which the route does not pass";
    point.vertices.push_back(deadEnd);
  } else {
    text += "; the bottleneck is the smallest capacity entered, not the smallest room";
  }
  point.message = text + ".";
  return point;
}

// Steps from one vertex back into another against the arc between them, which carries less
// than they take back: the first such pass, how many passes made the step, and how much
// they took back beyond what the arc carried.
struct StepsBack {
  const Pass* first = nullptr;
  std::int64_t passes = 0;
  std::int64_t beyond = 0;
};

Difference StepBack(Vertex from, Vertex into, const StepsBack& steps) {
  const bool several = steps.passes > 1;
  std::string text = Passes(*steps.first) +
                     (steps.passes > steps.first->count
                          ? " and " + Number(steps.passes - steps.first->count) + " more"
                          : "") +
                     (several ? " step" : " steps") + " from " + NodeName(from) + " back into " +
                     NodeName(into) + " against the arc " + Number(into - 1) + " -> " +
                     Number(from - 1);
  const bool fromSource = from == velk::source;
  if (fromSource) {
    text += ", an arc into the source, on which no flow ever runs: each such step takes the "
            "bottleneck off " +
            NodeName(into) + "'s flow, so it never fills";
  } else {
    text += ", which carries less than " + std::string(several ? "they take" : "it takes") +
            " back: " + NodeName(from) + " is booked, though its flow leaves it by no arc, and " +
            NodeName(into) + "'s flow falls";
  }
  return {fromSource ? "step_back_from_source" : "step_back_unbacked",
          {from, into},
          text + ".",
          steps.beyond};
}

// Differences, vertices past their capacity alike told as one or each on its own.
std::vector<std::vector<Difference>> WhyTheyDiffer(const Account& account, bool alikeAsOne) {
  std::vector<std::vector<Difference>> points;
  if (!account.result || !account.textbookMaxFlow || *account.result == *account.textbookMaxFlow) {
    return points;
  }
  const Network& network = *account.network;
  // Replays the bookings, to find the pass that took each vertex past its capacity, and
  // keeps what each arc carries: a step against an arc that carries less than the step
  // takes back is one a textbook flow cannot make.
  std::int64_t flow[velk::MaxVertex + 1] = {};
  std::map<std::pair<Vertex, Vertex>, std::int64_t> carried; // by arc, from and to
  std::map<Vertex, Overfilling> overfilled;
  std::map<std::pair<Vertex, Vertex>, StepsBack> backward; // by from and into
  for (const Pass& pass : account.passes) {
    if (!pass.reachedSink) {
      continue;
    }
    const std::int64_t amount = pass.count * std::int64_t{pass.bottleneck};
    for (std::size_t i = 1; i < pass.route.size(); ++i) {
      const RouteStep& step = pass.route[i];
      const Vertex v = step.vertex;
      const Vertex before = pass.route[i - 1].vertex;
      if (!step.forward) {
        std::int64_t& onArc = carried[{v, before}];
        if (onArc < amount) {
          StepsBack& steps = backward[{before, v}];
          if (steps.first == nullptr) {
            steps.first = &pass;
          }
          steps.passes += pass.count;
          steps.beyond += amount - std::max<std::int64_t>(onArc, 0);
        }
        onArc -= amount;
        flow[v] -= amount;
        continue;
      }
      carried[{before, v}] += amount;
      const std::int64_t room = network.capacity[v] - flow[v];
      flow[v] += amount;
      if (flow[v] > network.capacity[v] && !overfilled.contains(v)) {
        overfilled[v] = {network.capacity[v], account.flow[v], &pass,
                         room - (pass.count - 1) * pass.bottleneck};
      }
    }
  }
  const std::int64_t gap = *account.result - *account.textbookMaxFlow;
  const std::int64_t size = gap < 0 ? -gap : gap;
  points.push_back({{"gap",
                     {},
                     "velk's answer is " + Number(size) + (gap > 0 ? " more" : " less") +
                         " than the maximum flow.",
                     size}});
  // A vertex past its capacity explains what it holds beyond it; a step back, what it took
  // back beyond what the arc carried. Those that explain most come first.
  std::vector<std::pair<Overfilling, std::vector<Vertex>>> alike;
  for (const auto& [v, why] : overfilled) {
    const Overfilling& reason = why; // a binding is no variable a lambda can take
    const auto same =
        std::ranges::find_if(alike, [&reason](const auto& group) { return group.first == reason; });
    if (alikeAsOne && same != alike.end()) {
      same->second.push_back(v);
    } else {
      alike.push_back({why, {v}});
    }
  }
  std::vector<Difference>& causes = points.emplace_back();
  for (const auto& [why, vertices] : alike) {
    causes.push_back(OverCapacity(network, why, vertices));
  }
  for (const auto& [arc, steps] : backward) {
    causes.push_back(StepBack(arc.first, arc.second, steps));
  }
  std::ranges::stable_sort(
      causes, [](const Difference& a, const Difference& b) { return a.share > b.share; });
  if (gap < 0) {
    points.push_back({{"no_route_back",
                       {},
                       "The last pass found no route through vertices with room; a maximum "
                       "flow would send flow back along arcs that carry it, which velk's "
                       "per-vertex flows cannot tell.",
                       0}});
  }
  return points;
}

} // namespace

std::vector<std::vector<Difference>> Differences(const Account& account) {
  return WhyTheyDiffer(account, false);
}

std::vector<std::vector<Difference>> DifferencesTold(const Account& account) {
  return WhyTheyDiffer(account, true);
}

const char* FlagCode(FlagKind kind) {
  switch (kind) {
  case FlagKind::Stored16:
    return "stored_in_16_bits";
  case FlagKind::ReadPastEnd:
    return "read_past_end";
  case FlagKind::NegativeArcCount:
    return "negative_arc_count";
  case FlagKind::ArcIntoSource:
    return "arc_into_source";
  case FlagKind::SelfArc:
    return "arc_to_itself";
  case FlagKind::RepeatedArc:
    return "arc_listed_again";
  case FlagKind::ArcBackward:
    return "arc_to_own_or_lower_group";
  case FlagKind::ArcPastSink:
    return "arc_past_sink";
  case FlagKind::CapacityNotPositive:
    return "capacity_not_positive";
  case FlagKind::CapacityAboveUnlimited:
    return "capacity_above_30000";
  case FlagKind::Unreachable:
    return "unreachable";
  }
  return "";
}

std::vector<Vertex> FlagVertices(const Flag& flag) {
  std::vector<Vertex> vertices;
  if (flag.vertex != 0) {
    vertices.push_back(flag.vertex);
  }
  if (flag.target != 0) {
    vertices.push_back(flag.target);
  }
  return vertices;
}

std::vector<Vertex> DeadEnds(const Pass& pass, Vertex sink) {
  velk::VertexSet onRoute{};
  for (const RouteStep& step : pass.route) {
    velk::Insert(onRoute, step.vertex);
  }
  std::vector<Vertex> deadEnds;
  for (Vertex v = 2; v <= sink; ++v) {
    if (velk::Contains(pass.entered, v) && !velk::Contains(onRoute, v)) {
      deadEnds.push_back(v);
    }
  }
  return deadEnds;
}

void Book(const Pass& pass, std::int64_t times, std::int64_t (&flow)[velk::MaxVertex + 1]) {
  if (!pass.reachedSink) {
    return;
  }
  const std::int64_t amount = times * pass.bottleneck;
  for (std::size_t i = 1; i < pass.route.size(); ++i) { // the source's flow never changes
    flow[pass.route[i].vertex] += pass.route[i].forward ? amount : -amount;
  }
}

const Pass* PassNumbered(const Account& account, std::int64_t n) {
  for (const Pass& pass : account.passes) {
    if (n >= pass.first && n < pass.first + pass.count) {
      return &pass;
    }
  }
  return nullptr;
}

} // namespace explain
