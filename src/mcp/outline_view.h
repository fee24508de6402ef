// Which nodes the outline shows: the whole observation, or a smaller view of it asked for by
// the agent (a subtree, a search, the elements that take an action) or chosen for it (a
// browser window's page without the browser's own frame). Marks are those of the whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mcp/observation_reading.h"

namespace quelt::mcp {

struct OutlineFilter {
  std::optional<std::string> query;  // role, title or value contains it, letter case ignored
  std::optional<int64_t> rootMark;   // only that node's subtree
  bool interactiveOnly = false;      // only what takes an action, and its named ancestors
  bool any() const { return query || rootMark || interactiveOnly; }
};

struct OutlineView {
  std::vector<size_t> shown;  // indices into the nodes, in tree order
  std::vector<int> depth;     // each shown node's indentation: its shown ancestors
  // The page the view starts from when the window holds one and no rootMark was given, and how
  // many nodes of the window around it were left out.
  std::optional<size_t> document;
  size_t leftOutFrame = 0;
  bool whole = true;  // every node is shown
};

// The nodes the view is taken from, as indices [first, end): the rootMark's subtree, else the
// focused page's, else the whole tree. None when rootMark names no node of the observation.
struct OutlineRange {
  size_t first = 0;
  size_t end = 0;
  bool document = false;  // first is the page, chosen for the agent
};
std::optional<OutlineRange> outlineRange(const MarkedObservation& observation,
                                         const OutlineFilter& filter);

// None when rootMark names no node of the observation. interactiveOnly reads the interactive of
// the range's nodes, absent counting as false.
std::optional<OutlineView> selectOutline(const MarkedObservation& observation,
                                         const OutlineFilter& filter);

// The outline of the view: the heading line, a line that says what was left out when anything
// was, and the shown nodes' lines.
std::string outlineText(const MarkedObservation& observation, const OutlineView& view,
                        const OutlineFilter& filter);

}  // namespace quelt::mcp
