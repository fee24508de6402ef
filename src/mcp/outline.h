// The compact text an agent reads instead of the full tree: a heading line naming the
// foreground, then one line per node, indented by depth, led by its mark in brackets.
#pragma once

#include <string>

#include "mcp/observation_reading.h"

namespace quelt::mcp {

// One node's line without indentation, e.g. [3] AXButton "Save" @60,50 80x24
std::string outlineLine(const MarkedNode& node);

std::string outlineText(const MarkedObservation& observation);

// A number as the outline writes it: whole numbers without a fraction, others to two places.
std::string compactNumber(double value);

}  // namespace quelt::mcp
