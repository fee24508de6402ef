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
  // The number the agent names the node by: kept for the same element from one observation
  // to the next, otherwise one never given before in the session.
  int64_t mark = 0;
  int depth = 0;                 // 0 for the root
  std::optional<size_t> parent;  // the parent's index among the nodes; none for the root
  bool hasChildren = false;      // in the snapshot
  std::string elementId;
  std::string role;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<Rect> bounds;  // display points
  bool enabled = true;
  bool focused = false;
  bool sensitive = false;
  std::optional<NodeStates> states;  // checked, expanded, selected, where the node has them
  // The platform's handle of the element as observed; empty when the walk gave none.
  Element element;
  // Whether the element takes an action (a press or another, or a value to set); read only
  // where something needs it.
  std::optional<bool> interactive;
};

struct MarkedObservation {
  // The observation as a document with "mark" added to every node; a capture, if the record
  // had one, is left out (the caller describes the image it returns).
  Json structured;
  std::string observationId;
  int32_t processId = 0;
  std::string foregroundApplication;
  std::optional<std::string> windowTitle;
  // Depth first, parents before children, as in the tree.
  std::vector<MarkedNode> nodes;
};

// Numbers the nodes of the helper's observation record 1, 2, ... in tree order; elements, when
// given, are the nodes' elements in the same order.
MarkedObservation markObservation(ObservationRecord record, std::vector<Element> elements = {});

// Gives the nodes new marks, marks[i] to nodes[i], in the nodes and in the document alike.
void renumber(MarkedObservation& observation, const std::vector<int64_t>& marks);

}  // namespace quelt::mcp
