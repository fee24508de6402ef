/*
 * Answers accessibility calls from the desktop model held in the shared SimState. Each call enters
 * the state first, then resolves its handle with nodeOf; a handle without a node gives kAXFailure.
 * Reads leave no record, while prompts, sets and actions are recorded whether or not they succeed.
 * An action changes nothing directly except the raised window: its configured changes go to the
 * timeline, each with its own delay.
 */
#include "platform/sim/sim_accessibility.h"

#include <algorithm>

#include "platform/sim/element_model.h"
#include "platform/sim/sim_state.h"

namespace quelt::sim {
namespace {

bool offers(const Node& node, std::string_view action) {
  return std::find(node.actions.begin(), node.actions.end(), action) != node.actions.end();
}

}  // namespace

bool SimAccessibility::isProcessTrusted() {
  state_.enter();
  return state_.desktop.permissions.accessibility;
}

void SimAccessibility::promptForTrust() {
  state_.enter();
  state_.record({{"prompt", "accessibility"}});
  // Permission is only ever granted here; without grantOnRequest the prompt is recorded and the
  // answer of isProcessTrusted stays as it was.
  if (state_.desktop.permissions.grantOnRequest) state_.desktop.permissions.accessibility = true;
}

Element SimAccessibility::applicationElement(int32_t pid) {
  state_.enter();
  for (const Application& app : state_.desktop.applications) {
    if (app.pid == pid) return makeElement(pid, app.root);
  }
  return makeElement(pid, std::nullopt);
}

AXResult SimAccessibility::copyAttributeValue(const Element& element, std::string_view attribute,
                                              std::optional<AXValue>& value) {
  // Cleared first because the lambda runs only for a value that is present. The absent answer may
  // itself be success, so callers must check value as well as the result.
  value.reset();
  return lendAttributeValue(element, attribute, [&](const AXValue& held) { value = held; });
}

AXResult SimAccessibility::lendAttributeValue(const Element& element, std::string_view attribute,
                                              AXValueUse use) {
  state_.enter();
  const Node* node = nodeOf(state_.desktop, element);
  if (node == nullptr) return kAXFailure;
  // Checked before the lookup, so an attribute listed as unreadable gives that answer even when
  // the node does not have it.
  if (!node->unreadable.empty() && node->unreadable.count(attribute) != 0) {
    return node->answers.unreadable;
  }
  auto it = node->attributes.find(attribute);
  if (it == node->attributes.end()) return node->answers.absent;
  // The reference points into the node's own attribute map, so use must copy whatever it wants to
  // keep: a later set can overwrite the value.
  use(it->second);
  return kAXSuccess;
}

AXResult SimAccessibility::setAttributeValue(const Element& element, std::string_view attribute,
                                             const AXValue& value) {
  state_.enter();
  Node* node = nodeOf(state_.desktop, element);
  AXResult result = kAXFailure;
  // Being settable decides, not being present: the assignment adds a missing attribute, and may
  // replace a value with one of another kind, such as "hi" with 0.5.
  if (node != nullptr && node->settable.count(attribute) != 0) {
    node->attributes[std::string(attribute)] = value;
    result = kAXSuccess;
  }
  state_.record({{"set", attribute},
                 {"element", elementName(state_.desktop, element)},
                 {"value", valueJson(state_.desktop, value)},
                 {"result", result}});
  return result;
}

AXResult SimAccessibility::isAttributeSettable(const Element& element, std::string_view attribute,
                                               bool& settable) {
  state_.enter();
  settable = false;
  const Node* node = nodeOf(state_.desktop, element);
  if (node == nullptr) return kAXFailure;
  settable = node->settable.count(attribute) != 0;
  return kAXSuccess;
}

AXResult SimAccessibility::copyActionNames(const Element& element, std::optional<AXValue>& names) {
  state_.enter();
  names.reset();
  const Node* node = nodeOf(state_.desktop, element);
  if (node == nullptr || node->actionNamesFail) return kAXFailure;
  // A node without actions yields an empty list and success, unlike one with actionNamesFail.
  AXValue::List list(node->actions.begin(), node->actions.end());
  names = std::move(list);
  return kAXSuccess;
}

namespace {

// A raised window is focused when its application is next activated (SimWorkspace).
void noteRaisedWindow(Desktop& desktop, const Node& node) {
  const std::string* role = nodeRole(node);
  if (role == nullptr || *role != "AXWindow") return;
  for (Application& app : desktop.applications) {
    // The index comes from the node's address, so node must be an element of desktop.nodes itself;
    // a copy would give a meaningless number.
    if (app.pid == node.pid) app.raisedWindow = static_cast<size_t>(&node - desktop.nodes.data());
  }
}

}  // namespace

AXResult SimAccessibility::performAction(const Element& element, std::string_view action) {
  state_.enter();
  Node* node = nodeOf(state_.desktop, element);
  AXResult result = kAXFailure;
  if (node != nullptr && offers(*node, action) && node->failingActions.count(action) == 0) {
    result = kAXSuccess;
  }
  const bool performed = result == kAXSuccess;
  // An application that handles the action in a modal loop answers late: the call runs out
  // of time, yet the action takes effect.
  if (performed) result = node->answers.performed;
  // Recorded after the answer is settled, so the entry shows the code the caller gets, and before
  // the changes below are scheduled.
  state_.record(
      {{"perform", action}, {"element", elementName(state_.desktop, element)}, {"result", result}});
  if (performed) {
    if (action == "AXRaise") noteRaisedWindow(state_.desktop, *node);
    if (auto it = node->on.find(action); it != node->on.end()) {
      for (const Change& change : it->second) {
        // Delays count from the moment of the action: a change with afterUs 120000, performed at
        // 1000, is due at 121000.
        state_.timeline.schedule(change, state_.timeline.elapsedUs + change.afterUs);
      }
      // Entered again so that changes with no delay need not wait for the next service call.
      state_.enter();
    }
  }
  return result;
}

AXResult SimAccessibility::copyParameterizedAttributeValue(const Element& element,
                                                           std::string_view attribute,
                                                           const AXValue& parameter,
                                                           std::optional<AXValue>& value) {
  state_.enter();
  value.reset();
  const Node* node = nodeOf(state_.desktop, element);
  // Only the parameter's kind matters: the location and length are not looked at, so every range
  // gets the same configured answer.
  if (node == nullptr || attribute != "AXBoundsForRange" || !parameter.is<Range>() ||
      !node->boundsAnswer) {
    return kAXFailure;
  }
  switch (*node->boundsAnswer) {
    case BoundsAnswer::rect:
      value = node->boundsForRange;
      break;
    case BoundsAnswer::fail:
      return kAXFailure;
    case BoundsAnswer::notAValue:
      // Success with a value of the wrong kind, here a plain string and below a point, lets a
      // caller's check of the returned kind be exercised.
      value = std::string("not-a-value");
      break;
    case BoundsAnswer::notARect:
      value = Point{0, 0};
      break;
  }
  return kAXSuccess;
}

bool SimAccessibility::isSameElement(const Element& a, const Element& b) {
  state_.enter();
  return sameElement(a, b);
}

}  // namespace quelt::sim
