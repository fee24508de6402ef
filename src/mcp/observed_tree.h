// The accessibility tree of an observation together with the element behind every node, so
// that the server can later prove that a mark still names the element the agent saw.
#pragma once

#include <cstdint>
#include <vector>

#include "app/quelt_desktop_control_helper.h"
#include "observation/node_record.h"
#include "platform/values.h"

namespace quelt::mcp {

struct ObservedTree {
  NodeRecord root;
  // One per node, in the nodes' order: depth first, parents before children.
  std::vector<Element> elements;
};

// The snapshot observe takes of the tree of process pid (from its tree root, at most maxNodes
// nodes, clamped as observe clamps it), with the elements kept.
ObservedTree observeTree(QueltDesktopControlHelper& helper, int32_t pid, int64_t maxNodes);

}  // namespace quelt::mcp
