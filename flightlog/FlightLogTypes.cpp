#include "flightlog/FlightLogTypes.hpp"

#include "flightlog/FlightRecorder.hpp"
#include "flightlog/FlightSummary.hpp"

namespace zephlan {

void registerFlightLogTypes() {
  auto& r = TypeRegistry::instance();
  r.add<FlightRecorder>("FlightRecorder");
  r.add<FlightSummary>("FlightSummary");
}

}  // namespace zephlan
