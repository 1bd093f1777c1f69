#include "flightlog/FlightLogTypes.hpp"

#include "flightlog/FlightRecorder.hpp"

namespace zephlan {

void registerFlightLogTypes() { TypeRegistry::instance().add<FlightRecorder>("FlightRecorder"); }

}  // namespace zephlan
