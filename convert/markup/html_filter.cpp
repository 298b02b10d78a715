/*
 * Filters the inside of an HTML block the way CVSTrac does. RestrictedHtml scans for "<" and asks
 * AllowedTag whether the whole tag starting there uses only allow-listed names. If it does, the
 * tag is copied unchanged; if not, just the "<" is escaped. Names and attributes are lower-cased
 * and compared against three fixed lists, and nothing is kept between calls.
 */
#include "convert/markup/html_filter.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace markup {
namespace {

// Allowed tag names, with or without a leading "/"; a name matches when it equals an entry after
// lower-casing.
constexpr auto kTags = std::to_array<std::string_view>(
    {"a",      "address", "b",   "big",   "blockquote", "br", "center", "cite",  "code",
     "dd",     "dfn",     "dir", "dl",    "dt",         "em", "font",   "h1",    "h2",
     "h3",     "h4",      "h5",  "h6",    "hr",         "i",  "img",    "kbd",   "li",
     "menu",   "nobr",    "ol",  "p",     "pre",        "s",  "samp",   "small", "strike",
     "strong", "sub",     "sup", "table", "td",         "th", "tr",     "tt",    "u"});
// Further allowed tag names, checked alongside kTags by AllowedTag.
constexpr auto kMoreTags = std::to_array<std::string_view>({"ul", "var", "wbr"});

// CVSTrac's own list, where a missing comma joined "headers" and "height".
constexpr auto kAttributes = std::to_array<std::string_view>({"abbr",
                                                              "accesskey",
                                                              "align",
                                                              "alt",
                                                              "axis",
                                                              "bgcolor",
                                                              "border",
                                                              "cellpadding",
                                                              "cellspacing",
                                                              "char",
                                                              "charoff",
                                                              "charset",
                                                              "cite",
                                                              "class",
                                                              "clear",
                                                              "color",
                                                              "colspan",
                                                              "compact",
                                                              "dir",
                                                              "face",
                                                              "frame",
                                                              "headersheight",
                                                              "href",
                                                              "hreflang",
                                                              "hspace",
                                                              "id",
                                                              "lang",
                                                              "longdesc",
                                                              "name",
                                                              "noshade",
                                                              "nowrap",
                                                              "rel",
                                                              "rev",
                                                              "rowspan",
                                                              "rules",
                                                              "scope",
                                                              "size",
                                                              "span",
                                                              "src",
                                                              "start",
                                                              "summary",
                                                              "title",
                                                              "valign",
                                                              "value",
                                                              "width",
                                                              "",
                                                              "",
                                                              "",
                                                              "",
                                                              ""});

// Lower-cases byte by byte; going through unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values, which it does not accept.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

template <std::size_t N>
bool Listed(const std::array<std::string_view, N>& list, std::string_view name) {
  // An empty name never counts as listed, whatever the list holds; AllowedTag relies on this so
  // that a character that starts no name rejects the tag instead of looping in place.
  return !name.empty() && std::find(list.begin(), list.end(), name) != list.end();
}

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The length of an allowed tag at the start of `html` (which begins with
// "<"), or 0 when the tag is not one CVSTrac lets through.
std::size_t AllowedTag(std::string_view html) {
  // Index 0 is the "<" itself.
  std::size_t i = 1;
  if (i < html.size() && html[i] == '/') ++i;
  const std::size_t nameStart = i;
  while (i < html.size() && IsAlnum(html[i])) ++i;
  // For "<B>" the name is "b"; for "</Td>" the "/" is skipped and the name is "td".
  const std::string name = Lower(html.substr(nameStart, i - nameStart));
  if (!Listed(kTags, name) && !Listed(kMoreTags, name)) return 0;
  // Each round skips blanks, then either ends the tag or reads one attribute with an optional
  // value; a round that does not return always moves forward, because an empty attribute name is
  // rejected.
  for (;;) {
    while (i < html.size() && IsSpace(html[i])) ++i;
    // Text that runs out before ">" is no tag, so "<b" at the very end is escaped.
    if (i >= html.size()) return 0;
    if (html[i] == '>') return i + 1;
    // A self-closing end returns one past its ">": for "<br/>" the name ends at 3 and the result
    // is 5.
    if (html.compare(i, 2, "/>") == 0) return i + 2;
    const std::size_t attrStart = i;
    while (i < html.size() && (IsAlnum(html[i]) || html[i] == '-')) ++i;
    // Attribute names may hold hyphens; "<a onclick=x>" stops here because "onclick" is not
    // listed.
    if (!Listed(kAttributes, Lower(html.substr(attrStart, i - attrStart)))) return 0;
    while (i < html.size() && IsSpace(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && IsSpace(html[i])) ++i;
      // A quoted value runs to the next quote of the same kind, so a ">" inside it does not end
      // the tag; an unclosed quote rejects the tag. An unquoted value runs to a blank or ">".
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) return 0;
        i = close + 1;
      } else {
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') ++i;
      }
    }
  }
}

}  // namespace

std::string RestrictedHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  // i advances inside the loop body, by one character or by a whole allowed tag.
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      out += html[i++];
      continue;
    }
    const std::size_t tag = AllowedTag(html.substr(i));
    // Only the "<" is escaped and scanning resumes at the next character, so "<script><b>" gives
    // "&lt;script><b>": "script>" is copied as text and "<b>" is still checked on its own.
    if (tag == 0) {
      out += "&lt;";
      ++i;
    } else {
      out.append(html, i, tag);
      i += tag;
    }
  }
  return out;
}

}  // namespace markup
