// Parsing the text of a desktop file. A hostile file must be refused like any other bad one,
// with the JSON path of its problem: nesting deeper than kMaxDesktopNesting, numbers beyond
// double range and a key given twice in one object are such problems.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quelt::sim {

// Levels of objects and lists, the top-level value being level 1. About half of them are
// levels of elements (an element and its "children" list make two); deeper trees would cost
// the simulator's recursive walks more stack than it may assume it has.
constexpr size_t kMaxDesktopNesting = 1000;

// Throws DesktopFileError (platform/sim/sim_desktop.h).
nlohmann::json parseDesktopText(std::string_view text);

}  // namespace quelt::sim
