// The markup translation's speed alone: translates texts shaped like a
// CVSTrac project's pages, descriptions and remarks (paragraphs of words
// with fonts, links, quotes, line breaks, lists, verbatim paragraphs and
// ticket and check-in numbers among them), or the files named on the
// command line, and prints MB/s of source text.
//
//   tracport_markup_speed [--megabytes N] [--texts FILE] [FILE...]
//
// --texts FILE reads many texts from one file, separated by NUL bytes (the
// texts of a whole project, as a run translates them one by one).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_translation.h"

namespace {

constexpr std::string_view kWords[] = {
    "crash",  "parser",  "window", "build",  "release", "config", "table",   "index", "wiki",
    "report", "timeout", "socket", "memory", "leak",    "path",   "unicode", "font",  "export"};

std::string Word(std::mt19937& rng) { return std::string(kWords[rng() % std::size(kWords)]); }

std::string Marked(std::mt19937& rng) {
  const std::string w = Word(rng);
  const std::string n = std::to_string(1 + rng() % 999);
  switch (rng() % 15) {
    case 0:
      return "*" + w + "*";
    case 1:
      return "_" + w + "_";
    case 2:
      return "=" + w + "=";
    case 3:
      return "{link: http://example.org/" + w + " " + w + " page}";
    case 4:
      return "{quote: *" + w + "*}";
    case 5:
      return "{linebreak}";
    case 6:
      return "#" + n;
    case 7:
      return "[" + n + "]";
    case 8:
      return "WikiPage" + n;
    case 9:
      return "{wiki: Page" + n + " the " + w + " page}";
    case 10:
      return "http://example.org/" + w + ".html";
    case 11:
      return "''" + w + "''";
    case 12:
      return "[[" + w + "]]";
    case 13:
      return "!" + w;
    default:
      return w + ":" + n;
  }
}

// One text of one to eight paragraphs of one to five lines each.
std::string MarkedText(std::mt19937& rng) {
  std::string text;
  const auto paragraphs = 1 + rng() % 8;
  for (std::uint_fast32_t p = 0; p < paragraphs; ++p) {
    const auto lines = 1 + rng() % 5;
    for (std::uint_fast32_t l = 0; l < lines; ++l) {
      const auto r = rng() % 20;
      if (r < 2) text += "*: ";
      if (r == 2) text += "1: ";
      if (r == 3) text += "  ";
      const auto words = 4 + rng() % 9;
      for (std::uint_fast32_t k = 0; k < words; ++k) {
        if (k > 0) text += ' ';
        text += rng() % 100 < 15 ? Marked(rng) : Word(rng);
      }
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  double megabytes = 8;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--megabytes" && i + 1 < argc) {
      megabytes = std::atof(argv[++i]);
    } else if (arg == "--texts" && i + 1 < argc) {
      const std::string all = ReadFile(argv[++i]);
      for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) texts.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    } else {
      texts.push_back(ReadFile(argv[i]));
    }
  }
  std::size_t bytes = 0;
  if (texts.empty()) {
    std::mt19937 rng(1);
    while (static_cast<double>(bytes) < megabytes * 1e6) {
      texts.push_back(MarkedText(rng));
      bytes += texts.back().size();
    }
  } else {
    for (const std::string& text : texts) bytes += text.size();
  }

  TMarkupContext context;
  context.LargestTicket = 500;
  context.LargestCheckin = 500;
  std::size_t out = 0;
  std::size_t losses = 0;
  // Processor time, not wall time: the machine may be busy with other work.
  const std::clock_t start = std::clock();
  for (const std::string& text : texts) {
    const TMarkupTranslation translation = TranslateMarkup(text, context);
    out += translation.Text.size();
    losses += translation.Losses.size();
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf(
      "%zu texts, %.2f MB in, %.2f MB out, %zu losses: %.3f s of processor time, %.1f MB/s\n",
      texts.size(), static_cast<double>(bytes) / 1e6, static_cast<double>(out) / 1e6, losses,
      seconds, static_cast<double>(bytes) / 1e6 / seconds);
}
