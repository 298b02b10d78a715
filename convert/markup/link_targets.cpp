/*
 * Builds Trac link texts from CVSTrac links. ExplicitLink wraps a target and a label in brackets,
 * and WikiTarget and RelativeTarget build their targets through the shared quoting helper Target.
 * RelativeTarget reads form-decoded query parameters through QueryValue and maps known CVSTrac
 * pages to Trac targets. UrlTarget percent-encodes what would end a URL target. ExplicitLink,
 * WikiTarget and RelativeTarget return "" when no usable text exists.
 */
#include "convert/markup/link_targets.h"

#include <cstdint>

namespace markup {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form-decodes: "+" becomes a space and "%" with two hex digits becomes that byte, so "a%20b+c"
// gives "a b c"; a "%" without two hex digits is kept as it stands.
std::string Decoded(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      out += ' ';
    } else if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
               HexValue(value[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The value of `key` in a query "a=1&b=2"; empty when absent.
std::string QueryValue(std::string_view query, std::string_view key) {
  // Pairs are walked in order and the first exact key match wins; a pair without "=" is skipped.
  // An absent key and an empty value both give "".
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == key)
      return Decoded(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

bool IsNumber(std::string_view text) {
  // At most 18 digits keeps the value below the int64 limit, so std::stoll on a string that passed
  // cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// `scheme:` + `value`, quoted when the value would not stand alone.
std::string Target(std::string_view scheme, std::string_view value) {
  // A value stays bare only when it is non-empty, does not begin with a quote and holds no blank,
  // "]" or zero-width space; "Main Page" becomes wiki:"Main Page".
  bool plain = !value.empty() && value.front() != '"' && value.front() != '\'';
  for (const char c : value) {
    if (IsBlank(c) || c == ']') plain = false;
  }
  if (value.find("\u200b") != std::string_view::npos) plain = false;
  if (plain) return std::string(scheme) + ":" + std::string(value);
  // Double quotes are tried first, then single; a value holding both kinds yields "".
  if (value.find('"') == std::string_view::npos) {
    return std::string(scheme) + ":\"" + std::string(value) + "\"";
  }
  if (value.find('\'') == std::string_view::npos) {
    return std::string(scheme) + ":'" + std::string(value) + "'";
  }
  return {};
}

}  // namespace

std::string ExplicitLink(std::string_view target, std::string_view label) {
  if (target.empty()) return {};
  label = Trim(label);
  if (label.empty()) return "[" + std::string(target) + "]";
  // A label already wrapped in matching quotes is quoted again with the other kind so its quotes
  // show: "x" in double quotes becomes [t '"x"'].
  const bool quotedAlready = label.size() >= 2 && (label.front() == '"' || label.front() == '\'') &&
                             label.back() == label.front();
  if (label.find(']') == std::string_view::npos && !quotedAlready) {
    return "[" + std::string(target) + " " + std::string(label) + "]";
  }
  for (const char quote : {'"', '\''}) {
    if (label.find(quote) == std::string_view::npos) {
      return "[" + std::string(target) + " " + quote + std::string(label) + quote + "]";
    }
  }
  return {};
}

std::string WikiTarget(std::string_view page) { return Target("wiki", page); }

std::string RelativeTarget(std::string_view url, const TMarkupContext& context) {
  if (url.substr(0, 2) == "./") url.remove_prefix(2);
  if (url.substr(0, 11) == "attach_get/") {
    std::string_view rest = url.substr(11);
    const std::size_t slash = rest.find('/');
    // The attachment number is the digits up to the next "/", or the whole rest when there is
    // none; without a map or with a non-number the result is "".
    if (context.AttachmentsByNumber == nullptr || !IsNumber(rest.substr(0, slash))) return {};
    const auto found =
        context.AttachmentsByNumber->find(std::stoll(std::string(rest.substr(0, slash))));
    if (found == context.AttachmentsByNumber->end()) return {};
    const TMarkupAttachment& attachment = found->second;
    // The three fields are joined with ":" and quoted by Target as one value when needed.
    return Target("attachment",
                  attachment.FileName + ":" + attachment.Realm + ":" + attachment.Parent);
  }
  const std::size_t question = url.find('?');
  const std::string_view page = url.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? "" : url.substr(question + 1);
  // For "tktview?tn=12" this gives "ticket:12"; "tn=abc" or a missing tn gives "".
  const auto numbered = [&](std::string_view key, std::string_view scheme) -> std::string {
    const std::string value = QueryValue(query, key);
    return IsNumber(value) ? std::string(scheme) + ":" + value : std::string();
  };
  if (page == "wiki") {
    const std::string name = QueryValue(query, "p");
    return name.empty() ? "/wiki" : WikiTarget(name);
  }
  if (page == "tktview") return numbered("tn", "ticket");
  if (page == "rptview") return numbered("rn", "report");
  if (page == "chngview") return numbered("cn", "changeset");
  if (page == "reportlist") return "/report";
  if (page == "timeline") return "/timeline";
  if (page == "tktnew") return "/newticket";
  if (page == "search") return "/search";
  // rlog maps to log: and fileview to source:, both keyed by f; dir without d falls back to the
  // browser root.
  if (page == "rlog" || page == "fileview") {
    const std::string file = QueryValue(query, "f");
    return file.empty() ? std::string() : Target(page == "rlog" ? "log" : "source", file);
  }
  if (page == "dir") {
    const std::string dir = QueryValue(query, "d");
    return dir.empty() ? "/browser" : Target("source", dir);
  }
  return {};
}

std::string UrlTarget(std::string_view url, bool inMacro) {
  std::string out;
  out.reserve(url.size());
  // "]" would end the bracketed link and "," would split macro arguments; "a]b" becomes "a%5Db".
  for (const char c : url) {
    if (c == ']') {
      out += "%5D";
    } else if (c == ',' && inMacro) {
      out += "%2C";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace markup
