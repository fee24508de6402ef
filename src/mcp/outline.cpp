/*
 * Turns a marked observation into indented text, one line per node under a heading line.
 * outlineText writes the heading and the indentation and leaves the rest of each line to
 * outlineLine, which quotes strings as JSON and writes coordinates through compactNumber. Nothing
 * here changes the observation.
 */
#include "mcp/outline.h"

#include <cmath>
#include <cstdio>

#include "protocol/utf8.h"

namespace quelt::mcp {
namespace {

// Values may be whole documents; the structured content keeps them whole.
constexpr size_t kMaxOutlineValueBytes = 200;

// Quoted with line breaks and quotes escaped, so every node stays on one line.
std::string quoted(const std::string& text) {
  // Indent -1 keeps the dump on one line, and false leaves non-ASCII characters readable. With the
  // replace handler, invalid UTF-8 is substituted; the default handler would throw.
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string compactNumber(double value) {
  // Infinities and NaN must leave before the cast below, which is undefined for them.
  if (!std::isfinite(value)) return "?";
  // The 1e15 bound keeps the cast well inside int64_t's range.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<int64_t>(value));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string result = text;
  while (!result.empty() && result.back() == '0') result.pop_back();
  // The loop above stops at the point, so zeros of the whole part survive: 10.001 becomes "10.00",
  // then "10.", then "10".
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

std::string outlineLine(const MarkedNode& node) {
  std::string line = "[";
  line.append(std::to_string(node.mark)).append("] ").append(node.role);
  if (node.title) line.append(" ").append(quoted(*node.title));
  if (node.value) {
    // Cut before quoting, so the cut can't split an escape; the limit counts the value's own
    // bytes, and the quoted text may be longer.
    line.append(" value=").append(quoted(truncateUtf8(*node.value, kMaxOutlineValueBytes)));
  }
  if (!node.enabled) line += " disabled";
  if (node.focused) line += " focused";
  if (node.sensitive) line += " secure";
  if (node.states) {
    const NodeStates& states = *node.states;
    // An absent state writes nothing. False is spelled out for checked and expanded, while an
    // unselected node gets no word.
    if (states.checked) line += *states.checked ? " checked" : " unchecked";
    if (states.selected && *states.selected) line += " selected";
    if (states.expanded) line += *states.expanded ? " expanded" : " collapsed";
  }
  if (node.bounds) {
    const Rect& b = *node.bounds;
    line.append(" @").append(compactNumber(b.origin.x)).append(",");
    line.append(compactNumber(b.origin.y)).append(" ").append(compactNumber(b.size.width));
    line.append("x").append(compactNumber(b.size.height));
  }
  return line;
}

std::string outlineText(const MarkedObservation& observation) {
  std::string text = observation.foregroundApplication;
  if (observation.windowTitle) text += ", window " + quoted(*observation.windowTitle);
  text += " (process " + std::to_string(observation.processId) +
          "): " + std::to_string(observation.nodes.size()) +
          (observation.nodes.size() == 1 ? " element" : " elements") + "\n";
  for (const MarkedNode& node : observation.nodes) {
    text.append(static_cast<size_t>(node.depth) * 2, ' ');
    text += outlineLine(node);
    text += '\n';
  }
  return text;
}

}  // namespace quelt::mcp
