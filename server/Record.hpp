#pragma once
// One usage record as the server received it: the simulator's loading record or flight record, every field
// kept byte for byte as decoded from the form, with the time it arrived.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephlan::server {

enum class RecordKind { Loading, Flight };

struct RecordField {
  const char* formName;  // the form field's name on the wire ("userId")
  const char* column;    // its column in the database ("user_id")
};

// The fields each record carries, in the order the simulator sends them.
const std::vector<RecordField>& recordFields(RecordKind kind);
const char* recordTable(RecordKind kind);  // "loading_records" or "flight_records"
const char* recordKindName(RecordKind kind);

struct Record {
  RecordKind kind = RecordKind::Loading;
  std::vector<std::string> values;  // one per recordFields(kind), in that order, exactly as decoded
  std::string extra;                // fields the record does not define, still form-encoded ("a=1&b=2"), or empty
  std::string receivedAt;           // UTC, ISO 8601 with milliseconds: "2026-12-24T09:30:00.123Z"
  std::string remoteAddr;           // the sender's address as the socket saw it

  const std::string& value(std::string_view formName) const;  // throws std::out_of_range for an unknown name

  // The record a form body describes: each of the kind's fields exactly once, in any order; other fields go
  // to `extra`. Throws FormError (a 400 for the sender) for a malformed body or a missing or repeated field.
  static Record fromForm(RecordKind kind, std::string_view body);
};

// Reads a number written in a device's number format ("12", "3.50", "3,50", "-0,25"): the last "." or ","
// is the decimal separator. Anything else (empty, letters, two signs, grouping) gives no value.
std::optional<double> parseDeviceNumber(std::string_view text);

// "2026-12-24T09:30:00.123Z" for the current time.
std::string utcNowIso8601();

}  // namespace zephlan::server
