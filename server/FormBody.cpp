/*
 * Splits a URL-encoded form body into name and value pairs, kept in body order with repeats, and
 * throws FormError at the first malformed field.
 */
#include "server/FormBody.hpp"

namespace zephlan::server {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string FormBody::decodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // An escape cut short by the end of the text gets -1, like a bad digit; %4A gives 4 * 16 +
      // 10 = 74, 'J'.
      int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) throw FormError("broken percent escape at byte " + std::to_string(i));
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<FormField> FormBody::decode(std::string_view body) {
  if (body.empty()) throw FormError("empty body");
  std::vector<FormField> fields;
  size_t start = 0;
  // With <=, the trailing '&' of "a=1&" leaves start at 4, the size, and is refused as an empty
  // field; "a=1" ends with start past the size.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view part = body.substr(start, end - start);
    if (part.empty()) throw FormError("empty field at byte " + std::to_string(start));
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) throw FormError("field without '=' at byte " + std::to_string(start));
    FormField f;
    // Decoded only after splitting, so %26 and %3D stay data; "a=b=c" gives the value "b=c".
    f.name = decodeComponent(part.substr(0, eq));
    f.value = decodeComponent(part.substr(eq + 1));
    f.raw = part;
    if (f.name.empty()) throw FormError("field without a name at byte " + std::to_string(start));
    fields.push_back(std::move(f));
    start = end + 1;
  }
  return fields;
}

}  // namespace zephlan::server
