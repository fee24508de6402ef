// Element handles of the simulated desktop and the reads every service shares: which node a
// handle names, its name in the event log, its bounds.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/desktop_model.h"
#include "platform/values.h"

namespace quelt::sim {

// A handle to a node, or (node nothing) to the application element of a process without an
// application.
Element makeElement(int32_t pid, std::optional<size_t> node);

// What a handle points at; nothing for an empty handle.
inline const ElementRef* elementRef(const Element& element) { return element.as<ElementRef>(); }

// The node a handle names, or nullptr when it names none of this desktop's nodes. Inline: every
// service call starts with it.
inline Node* nodeOf(Desktop& desktop, const Element& element) {
  const ElementRef* ref = elementRef(element);
  if (ref == nullptr || !ref->node || *ref->node >= desktop.nodes.size()) return nullptr;
  return &desktop.nodes[*ref->node];
}

// Both handles name the same element.
bool sameElement(const Element& a, const Element& b);

// NAME in the event log: the label, else the path from the application element ("731/0/2").
std::string elementName(const Desktop& desktop, const Element& element);

// A value in the desktop file's VALUE form; elements as {"ref": NAME}.
nlohmann::json valueJson(const Desktop& desktop, const AXValue& value);

// The node's bounds from its current "AXPosition" and "AXSize", when both are there.
std::optional<Rect> nodeBounds(const Node& node);

// The node's current "AXRole" when it is a string.
const std::string* nodeRole(const Node& node);

}  // namespace quelt::sim
