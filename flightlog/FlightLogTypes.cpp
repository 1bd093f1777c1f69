/*
 * Adds the three flight log components to the shared TypeRegistry, each under a string equal to
 * its class name.
 */
#include "flightlog/FlightLogTypes.hpp"

#include "flightlog/FlightRecorder.hpp"
#include "flightlog/FlightSummary.hpp"
#include "flightlog/LogBookPanel.hpp"

namespace zephlan {

void registerFlightLogTypes() {
  auto& r = TypeRegistry::instance();
  r.add<FlightRecorder>("FlightRecorder");
  r.add<FlightSummary>("FlightSummary");
  r.add<LogBookPanel>("LogBookPanel");
}

}  // namespace zephlan
