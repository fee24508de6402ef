// Reading a desktop file into the desktop model, with every rule of the format checked.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/sim/desktop_model.h"

namespace quelt::sim {

// Throws DesktopFileError (platform/sim/sim_desktop.h) naming the JSON path of the first
// problem found. Relative file names in the document (a display's "image") are taken from
// baseDirectory; empty: the working directory.
Desktop loadDesktop(const nlohmann::json& document, std::string_view baseDirectory = {});

// Seconds since the Unix epoch of an ISO 8601 time with a UTC designator or offset
// ("2026-01-01T00:00:00Z", "2026-01-01T01:00:00.5+01:00"); nothing when it is not one.
std::optional<double> parseIsoTime(std::string_view text);

}  // namespace quelt::sim
