/*
 * Builds the escaped body of a record and writes the outcome of its post to the log. add appends
 * fields through encode, while logRecordOutcome passes the reply or error through printable.
 */
#include "app/RecordForm.hpp"

#include <cstdio>

#include "engine/loop/Log.hpp"
#include "engine/net/HttpRequest.hpp"

namespace zephlan {

namespace {
// Besides letters and digits, only ( ) * - . _ ~ are left unescaped.
bool isEscaped(unsigned char c) {
  if (c <= 0x20 || c > 0x7E) return true;
  switch (c) {
    case '@':
    case '&':
    case ';':
    case ':':
    case '<':
    case '>':
    case '=':
    case '?':
    case '"':
    case '\'':
    case '/':
    case '\\':
    case '!':
    case '#':
    case '%':
    case '+':
    case '$':
    case ',':
    case '{':
    case '}':
    case '|':
    case '^':
    case '[':
    case ']':
    case '`':
      return true;
    default:
      return false;
  }
}
}  // namespace

std::string RecordForm::encode(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative and index outside the digits;
    // unsigned, it gives 12 and 3, hence "%c3".
    auto c = static_cast<unsigned char>(ch);
    if (isEscaped(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

RecordForm& RecordForm::add(std::string_view name, std::string_view value) {
  // Each field adds at least "=", so an empty body means this is the first one. Escaping "&" and
  // "=" inside names and values keeps the separators unambiguous.
  if (!body_.empty()) body_ += '&';
  body_ += encode(name);
  body_ += '=';
  body_ += encode(value);
  return *this;
}

namespace {
// The limit counts input bytes after trailing line breaks are removed: 600 bytes with a limit of
// 500 give the first 500 and "... (600 bytes)". An escaped byte takes four characters, so the
// output can be longer than the limit.
std::string printable(std::string_view text, size_t limit) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}
}  // namespace

void logRecordOutcome(std::string_view page, const zl::HttpRequest& r) {
  if (r.isNetworkError || r.isHttpError)
    zl::Log::error(std::string(page) + ": Error: " + printable(r.error, 500));
  else
    zl::Log::info(std::string(page) + ": " + printable(r.text, 500));
}

}  // namespace zephlan
