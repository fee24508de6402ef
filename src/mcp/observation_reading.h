// What the MCP layer reads from the helper's observation record: the foreground identity and
// the nodes numbered by mark. Everything that knows the record's shape is here, so the rest
// of the layer works on these structs alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "observation/observation_record.h"
#include "platform/values.h"
#include "protocol/json.h"

namespace quelt::mcp {

struct MarkedNode {
  int64_t mark = 0;  // 1 for the root, then depth first, parents before children
  int depth = 0;     // 0 for the root
  std::string elementId;
  std::string role;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<Rect> bounds;  // display points
  bool enabled = true;
  bool focused = false;
  bool sensitive = false;
};

struct MarkedObservation {
  // The observation as a document with "mark" added to every node; a capture, if the record
  // had one, is left out (the caller describes the image it returns).
  Json structured;
  std::string observationId;
  int32_t processId = 0;
  std::string foregroundApplication;
  std::optional<std::string> windowTitle;
  std::vector<MarkedNode> nodes;  // nodes[i].mark == i + 1
};

// Numbers the nodes of the helper's observation record.
MarkedObservation markObservation(ObservationRecord record);

}  // namespace quelt::mcp
