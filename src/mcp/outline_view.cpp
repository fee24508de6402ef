/*
 * Picks the part of an observation to show and writes it as text. outlineRange settles a
 * contiguous run of nodes, selectOutline applies the query and interactiveOnly inside it and works
 * out new indentation, and outlineText prints the result with a note of what was asked and left
 * out. All of it relies on nodes being in depth-first order with parents before children, and on
 * indices into the same node list. A view must therefore be printed with the observation it was
 * selected from.
 */
#include "mcp/outline_view.h"

#include "mcp/outline.h"
#include "platform/unicode_text.h"

namespace quelt::mcp {
namespace {

// Browsers give each page (and each frame inside one) this role, on Linux as on macOS.
constexpr const char* kDocumentRole = "AXWebArea";

// The end of index's subtree: in tree order a subtree runs on until a node no deeper.
size_t subtreeEnd(const std::vector<MarkedNode>& nodes, size_t index) {
  // With depths 0, 1, 2, 1, 2 the subtree of index 1 ends at 3, where the depth is back to 1.
  size_t end = index + 1;
  while (end < nodes.size() && nodes[end].depth > nodes[index].depth) ++end;
  return end;
}

// An empty title counts as no name.
bool named(const MarkedNode& node) { return node.title && !node.title->empty(); }

// The outermost page, the one holding the focus if one does.
std::optional<size_t> focusedDocument(const std::vector<MarkedNode>& nodes) {
  std::optional<size_t> first;
  // Starts after the root: a page at index 0 would cover the whole tree anyway.
  for (size_t i = 1; i < nodes.size();) {
    if (nodes[i].role != kDocumentRole) {
      ++i;
      continue;
    }
    const size_t end = subtreeEnd(nodes, i);
    if (!first) first = i;
    for (size_t j = i; j < end; ++j) {
      if (nodes[j].focused) return i;
    }
    // Jumping past the subtree means pages nested in this one are not candidates themselves; a
    // focus inside them counts for the outer page.
    i = end;
  }
  // No page holds the focus, so the first in tree order is taken, or none if there is no page.
  return first;
}

class QueryMatch {
 public:
  // The query is upper-cased once here, and each text when it is compared, which makes the match
  // ignore letter case.
  explicit QueryMatch(const std::string& query) : query_(upperCased(query)) {}
  bool operator()(const MarkedNode& node) const {
    return contains(node.role) || (node.title && contains(*node.title)) ||
           (node.value && contains(*node.value));
  }

 private:
  bool contains(const std::string& text) const {
    return findFirstCharacters(upperCased(text), query_).has_value();
  }
  std::string query_;
};

std::string quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<OutlineRange> outlineRange(const MarkedObservation& observation,
                                         const OutlineFilter& filter) {
  const std::vector<MarkedNode>& nodes = observation.nodes;
  OutlineRange range;
  if (nodes.empty()) return range;
  // An explicit rootMark goes before the choice of a page, so the root's mark brings back the
  // whole window.
  if (filter.rootMark) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].mark == *filter.rootMark) return OutlineRange{i, subtreeEnd(nodes, i), false};
    }
    return std::nullopt;
  }
  if (std::optional<size_t> document = focusedDocument(nodes)) {
    return OutlineRange{*document, subtreeEnd(nodes, *document), true};
  }
  return OutlineRange{0, nodes.size(), false};
}

std::optional<OutlineView> selectOutline(const MarkedObservation& observation,
                                         const OutlineFilter& filter) {
  const std::vector<MarkedNode>& nodes = observation.nodes;
  const std::optional<OutlineRange> range = outlineRange(observation, filter);
  if (!range) return std::nullopt;
  OutlineView view;
  if (nodes.empty()) return view;
  const size_t root = range->first, end = range->end;
  if (range->document) {
    view.document = root;
    view.leftOutFrame = nodes.size() - (end - root);
  }

  const std::optional<QueryMatch> matches =
      filter.query ? std::optional<QueryMatch>(*filter.query) : std::nullopt;
  // With both filters set, a node has to pass both.
  auto hit = [&](const MarkedNode& node) {
    if (filter.interactiveOnly && !node.interactive.value_or(false)) return false;
    return !matches || (*matches)(node);
  };
  // A hit keeps its ancestors up to the view's root, but for interactiveOnly the named ones only.
  std::vector<bool> keep(nodes.size(), false);
  const bool filtering = filter.query || filter.interactiveOnly;
  for (size_t i = root; i < end; ++i) {
    if (filtering && !hit(nodes[i])) continue;
    keep[i] = true;
    // Parents have lower indices than their children, so an index below root means the climb has
    // left the view.
    for (std::optional<size_t> at = nodes[i].parent; at && *at >= root; at = nodes[*at].parent) {
      // Nameless ancestors are stepped over, not stopped at, so a named one further up is still
      // kept.
      if (filter.interactiveOnly && !named(nodes[*at])) continue;
      // A node already kept had its own ancestors handled when it was marked, so the rest of the
      // climb would repeat that work.
      if (keep[*at]) break;
      keep[*at] = true;
    }
  }
  // A second pass is needed because a hit can mark nodes before it. If index 6 matches and its
  // ancestors are 4 and 3, the result is 3, 4, 6 with depths 0, 1, 2.
  for (size_t i = root; i < end; ++i) {
    if (!keep[i]) continue;
    int depth = 0;
    for (std::optional<size_t> at = nodes[i].parent; at && *at >= root; at = nodes[*at].parent) {
      // Counting kept ancestors alone closes the gaps: a button under a skipped group moves one
      // level left.
      depth += keep[*at] ? 1 : 0;
    }
    view.shown.push_back(i);
    view.depth.push_back(depth);
  }
  // Compared with the full node count, not the range, so a complete page inside a larger window is
  // not whole.
  view.whole = view.shown.size() == nodes.size();
  return view;
}

std::string outlineText(const MarkedObservation& observation, const OutlineView& view,
                        const OutlineFilter& filter) {
  if (view.whole) return outlineText(observation);
  std::string text = observation.foregroundApplication;
  if (observation.windowTitle) text += ", window " + quoted(*observation.windowTitle);
  text += " (process " + std::to_string(observation.processId) +
          "): " + std::to_string(observation.nodes.size()) +
          (observation.nodes.size() == 1 ? " element, " : " elements, ") +
          std::to_string(view.shown.size()) + " shown";
  std::vector<std::string> asked;
  if (filter.rootMark) asked.push_back("rootMark " + std::to_string(*filter.rootMark));
  if (filter.query) asked.push_back("query " + quoted(*filter.query));
  if (filter.interactiveOnly) asked.push_back("interactiveOnly");
  // Opens the parenthesis at the first item and separates the others by commas, as in (rootMark 1,
  // query "Back").
  for (size_t i = 0; i < asked.size(); ++i) text += (i == 0 ? " (" : ", ") + asked[i];
  text += asked.empty() ? "\n" : ")\n";
  if (view.document) {
    // The note gives the first node's mark because asking for it as rootMark lifts the restriction
    // to the page.
    const MarkedNode& page = observation.nodes[*view.document];
    text += "The page [" + std::to_string(page.mark) +
            "] is shown without the browser's frame: " + std::to_string(view.leftOutFrame) +
            " elements left out (rootMark " + std::to_string(observation.nodes.front().mark) +
            " shows them).\n";
  }
  if (view.shown.empty()) text += "No element matches.\n";
  for (size_t i = 0; i < view.shown.size(); ++i) {
    // Indents by the view's depth; the node's own depth would count ancestors that are not shown.
    text.append(static_cast<size_t>(view.depth[i]) * 2, ' ');
    text += outlineLine(observation.nodes[view.shown[i]]);
    text += '\n';
  }
  return text;
}

}  // namespace quelt::mcp
