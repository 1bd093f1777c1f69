#pragma once
// Decoding of an application/x-www-form-urlencoded body into its fields, in order. Strict: a body the
// simulator could not have sent (a part without "=", a broken percent escape, an empty part) is refused
// with the reason, so the server answers 400 instead of storing something that was never meant.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zephlan::server {

struct FormField {
  std::string name;      // decoded bytes
  std::string value;     // decoded bytes: any byte value, NUL included
  std::string_view raw;  // the part of the body it came from ("user%20Name=a%2cb"), valid while the body is
};

class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FormBody {
 public:
  // Splits at "&" and "=", turns "+" into a space and "%hh" (either case) into its byte.
  static std::vector<FormField> decode(std::string_view body);
  // Percent-decodes one name or value; throws FormError on a broken escape.
  static std::string decodeComponent(std::string_view text);
};

}  // namespace zephlan::server
