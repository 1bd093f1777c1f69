#pragma once
// The body of a usage record: fields in order, name=value joined by "&", each name and value escaped byte
// by byte. A space becomes "%20"; control bytes, bytes above 0x7E and the characters @ & ; : < > = ? " ' / \ !
// # % + $ , { } | ^ [ ] ` become "%" and two lower-case hex digits; every other byte is written as it is.
// Texts are taken as their bytes, so a text that is not valid UTF-8 is still sent whole, escaped.
#include <string>
#include <string_view>

namespace zl {
class HttpRequest;
}  // namespace zl

namespace zephlan {

class RecordForm {
 public:
  RecordForm& add(std::string_view name, std::string_view value);
  const std::string& body() const { return body_; }
  static std::string encode(std::string_view bytes);

 private:
  std::string body_;
};

// Writes how a record post ended to the log: the error text for a network or HTTP error, else the reply's
// text. The reply is the server's, so it is cut to a line's length and its control bytes written as \xNN.
void logRecordOutcome(std::string_view page, const zl::HttpRequest& request);

}  // namespace zephlan
