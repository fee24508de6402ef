// Internet date-time text in UTC.
#pragma once

#include <string>

namespace quelt {

// "YYYY-MM-DDThh:mm:ssZ" for seconds since the Unix epoch; the fraction is dropped (the time
// is rounded down to its whole second).
std::string formatUtcTimestamp(double secondsSinceEpoch);

}  // namespace quelt
