/*
 * Tells services what a handle stands for and turns values into JSON for the log. A handle carries
 * a pid and an optional index into desktop.nodes, so naming one needs the desktop, and an index
 * past the end falls back to the pid. nodeBounds and nodeRole answer nothing when an attribute is
 * missing or of another kind.
 */
#include "platform/sim/element_model.h"

#include <memory>

namespace quelt::sim {

Element makeElement(int32_t pid, std::optional<size_t> node) {
  return Element(std::make_shared<const ElementRef>(ElementRef{pid, node}));
}

bool sameElement(const Element& a, const Element& b) {
  const ElementRef* x = elementRef(a);
  const ElementRef* y = elementRef(b);
  if (x == nullptr || y == nullptr) return false;
  // One node is enough to decide by node alone: an index never equals an empty optional, so an
  // application's element differs from a bare handle with the same pid.
  if (x->node || y->node) return x->node == y->node;
  return x->pid == y->pid;
}

std::string elementName(const Desktop& desktop, const Element& element) {
  const ElementRef* ref = elementRef(element);
  if (ref == nullptr) return "";
  if (!ref->node || *ref->node >= desktop.nodes.size()) return std::to_string(ref->pid);
  const Node& node = desktop.nodes[*ref->node];
  return node.label ? *node.label : node.path;
}

nlohmann::json valueJson(const Desktop& desktop, const AXValue& value) {
  using nlohmann::json;
  if (auto* s = value.get<std::string>()) return *s;
  if (auto* b = value.get<bool>()) return *b;
  if (auto* d = value.get<double>()) return *d;
  if (auto* p = value.get<Point>()) return json{{"x", p->x}, {"y", p->y}};
  if (auto* s = value.get<Size>()) return json{{"width", s->width}, {"height", s->height}};
  if (auto* r = value.get<Rect>()) {
    return json{{"x", r->origin.x},
                {"y", r->origin.y},
                {"width", r->size.width},
                {"height", r->size.height}};
  }
  if (auto* r = value.get<Range>()) return json{{"location", r->location}, {"length", r->length}};
  // Elements are named, not followed, so the recursion below runs only through nested lists and
  // cannot circle through links such as AXParent.
  if (auto* e = value.get<Element>()) return json{{"ref", elementName(desktop, *e)}};
  // A value of a kind not tested above also ends here and comes out as [].
  json list = json::array();
  if (auto* l = value.get<AXValue::List>()) {
    for (const AXValue& item : *l) list.push_back(valueJson(desktop, item));
  }
  return list;
}

std::optional<Rect> nodeBounds(const Node& node) {
  auto position = node.attributes.find("AXPosition");
  auto size = node.attributes.find("AXSize");
  if (position == node.attributes.end() || size == node.attributes.end()) return std::nullopt;
  const Point* p = position->second.get<Point>();
  const Size* s = size->second.get<Size>();
  if (p == nullptr || s == nullptr) return std::nullopt;
  return Rect{*p, *s};
}

const std::string* nodeRole(const Node& node) {
  auto role = node.attributes.find("AXRole");
  return role == node.attributes.end() ? nullptr : role->second.get<std::string>();
}

}  // namespace quelt::sim
