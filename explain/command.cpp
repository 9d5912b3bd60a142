#include "explain/command.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <new>
#include <optional>

#include "explain/account.h"
#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

constexpr char Usage[] =
    "usage: velk-explain [--full] [--json | --dot | --html | --summary] [--pass N]\n"
    "                    [--] [FILE]...\n";

constexpr char Help[] =
    "Shows why a run of velk on each FILE ends as it does: the result velk writes\n"
    "beside the textbook maximum flow of the same network and why they differ, or\n"
    "the failure, the number that caused it and where it stands. Nothing is ever\n"
    "written to velk.out.\n"
    "\n"
    "FILE is a velk.in, or a folder whose velk.in is read, as velk started in it\n"
    "would read it; - is standard input. Without FILE, velk.in of the current\n"
    "folder is read. Several files give one account each, each under a header line\n"
    "that names its file.\n"
    "\n"
    "Options:\n";

// The options of OptionList, a line each, then the exit statuses.
void WriteHelp(std::ostream& out) {
  out << Usage << Help;
  constexpr std::size_t FormWidth = 13;
  for (const OptionHelp& option : OptionList) {
    std::string forms;
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form != nullptr) {
        forms += forms.empty() ? "" : ", ";
        forms += form;
      }
    }
    if (option.value != nullptr) {
      forms += ' ';
      forms += option.value;
    }
    forms.resize(std::max(forms.size() + 2, FormWidth), ' ');
    out << "  " << forms << option.text << "\n";
  }
  out << "\nExit status:\n";
  for (const status::Meaning& meaning : status::meanings) {
    out << "  " << meaning.status << "  " << meaning.text << "\n";
  }
  out << "velk-explain(1) tells more.\n";
}

// The entry of OptionList that the word names; null where it names none.
const OptionHelp* Named(const std::string& word) {
  for (const OptionHelp& option : OptionList) {
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form != nullptr && word == form) {
        return &option;
      }
    }
  }
  return nullptr;
}

enum class Form : std::uint8_t { Text, Json, Dot, Html, Summary };

struct Options {
  Form form = Form::Text;
  std::int64_t pass = 0; // the pass a picture shows, from 1; 0 for its own choice
  bool full = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The options, or nothing with the reason on err.
std::optional<Options> Parse(const std::vector<std::string>& arguments, std::ostream& err) {
  Options options;
  bool formGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto chooseForm = [&](Form form) {
      if (formGiven && options.form != form) {
        err << "velk-explain: --json, --dot, --html and --summary exclude each other\n";
        return false;
      }
      options.form = form;
      formGiven = true;
      return true;
    };
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.files.push_back(argument);
      continue;
    }
    const OptionHelp* option = Named(argument);
    if (option == nullptr) {
      err << "velk-explain: unknown option " << ShownName(argument) << "\n";
      return std::nullopt;
    }
    switch (option->name) {
    case OptionName::End:
      optionsEnded = true;
      break;
    case OptionName::Full:
      options.full = true;
      break;
    case OptionName::Json:
    case OptionName::Dot:
    case OptionName::Html:
    case OptionName::Summary: {
      const Form form = option->name == OptionName::Json   ? Form::Json
                        : option->name == OptionName::Dot  ? Form::Dot
                        : option->name == OptionName::Html ? Form::Html
                                                           : Form::Summary;
      if (!chooseForm(form)) {
        return std::nullopt;
      }
      break;
    }
    case OptionName::Pass: {
      const std::string number = i + 1 < arguments.size() ? arguments[++i] : "";
      const bool digits = !number.empty() && number.size() <= 18 &&
                          number.find_first_not_of("0123456789") == std::string::npos;
      options.pass = digits ? std::stoll(number) : 0;
      if (options.pass < 1) {
        err << "velk-explain: --pass takes a pass number, from 1\n";
        return std::nullopt;
      }
      break;
    }
    case OptionName::Help:
      options.help = true;
      break;
    case OptionName::Version:
      options.version = true;
      break;
    }
  }
  const bool picture = options.form == Form::Dot || options.form == Form::Html;
  if ((options.form == Form::Json || picture) && options.files.size() > 1) {
    err << "velk-explain: --json, --dot and --html take one file\n";
    return std::nullopt;
  }
  if (options.pass != 0 && !picture) {
    err << "velk-explain: --pass goes with --dot or --html\n";
    return std::nullopt;
  }
  if (options.files.empty()) {
    options.files.emplace_back("velk.in");
  }
  return options;
}

// Whether everything so far reached standard output; says so on err when not.
bool Delivered(const Streams& streams) {
  streams.out.flush();
  if (!streams.out) {
    streams.err << "velk-explain: standard output could not be written\n";
    return false;
  }
  return true;
}

void WriteSummaryHeader(std::ostream& out) {
  out << "  result  textbook    passes  failure  file\n";
}

// One line: the result, the textbook flow and the passes, or the failure number.
void WriteSummaryLine(std::ostream& out, const Account& account, const std::string& name) {
  const auto field = [&out](std::size_t width, const std::optional<std::int64_t>& value) {
    out << std::setw(static_cast<int>(width));
    if (value) {
      out << *value;
    } else {
      out << "-";
    }
  };
  field(8, account.result);
  field(10, account.textbookMaxFlow);
  field(10, account.result ? std::optional<std::int64_t>(account.passCount) : std::nullopt);
  field(9, account.failure ? std::optional<std::int64_t>(account.failure->number) : std::nullopt);
  out << "  " << name << "\n";
}

} // namespace

std::string InputOf(const std::string& argument) {
  std::error_code error;
  if (argument != "-" && std::filesystem::is_directory(argument, error)) {
    return argument + (argument.back() == '/' ? "" : "/") + "velk.in";
  }
  return argument;
}

int Command(const std::vector<std::string>& arguments, const Streams& streams) {
  const std::optional<Options> parsed = Parse(arguments, streams.err);
  if (!parsed) {
    streams.err << Usage;
    return status::Usage;
  }
  const Options& options = *parsed;
  if (!streams.outputOpen) {
    streams.err << "velk-explain: standard output is closed: nothing can be written\n";
    return status::NotWritten;
  }
  if (options.help || options.version) {
    if (options.help) {
      WriteHelp(streams.out);
    } else {
      streams.out << "velk-explain (velk) " VELK_VERSION "\n";
    }
    return Delivered(streams) ? status::Written : status::NotWritten;
  }
  if (options.form == Form::Summary) {
    WriteSummaryHeader(streams.out);
  }
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string input = InputOf(options.files[i]);
    const std::string name = ShownName(input);
    try {
      const Account account = Explain(input, streams.files);
      if (options.pass != 0 && PassNumbered(account, options.pass) == nullptr) {
        streams.err << "velk-explain: " << name << ": no pass " << options.pass << ": the run made "
                    << account.passCount << "\n";
        return status::Usage;
      }
      switch (options.form) {
      case Form::Json:
        WriteJson(streams.out, account);
        break;
      case Form::Dot:
        WriteDot(streams.out, account, options.pass);
        break;
      case Form::Html:
        WriteHtml(streams.out, account, name, options.pass);
        break;
      case Form::Summary:
        WriteSummaryLine(streams.out, account, name);
        break;
      case Form::Text:
        if (i > 0) {
          streams.out << "\n";
        }
        WriteText(streams.out, account, name, options.full, streams.width);
        break;
      }
    } catch (const std::bad_alloc&) {
      streams.out.flush();
      streams.err << "velk-explain: " << name << ": out of memory\n";
      return status::OutOfMemory;
    }
    if (!Delivered(streams)) {
      return status::NotWritten;
    }
    const bool stopped = platform::StopRequested(platform::Kept(streams.files));
    if (stopped && i + 1 < options.files.size()) {
      streams.err << "velk-explain: interrupted: " << options.files.size() - i - 1
                  << (options.files.size() - i - 1 == 1 ? " file" : " files")
                  << " left unexplained\n";
      return status::Interrupted;
    }
  }
  return status::Written;
}

} // namespace explain
