// The accessibility service of the simulated desktop: element reads, sets and actions, each
// set and action recorded in the event log, and the Accessibility permission.
#pragma once

#include "platform/accessibility.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

class SimAccessibility : public Accessibility {
 public:
  explicit SimAccessibility(SimState& state) : state_(state) {}

  bool isProcessTrusted() override;
  void promptForTrust() override;
  // A process without an application gets a handle whose every read fails.
  Element applicationElement(int32_t pid) override;
  AXResult copyAttributeValue(const Element& element, std::string_view attribute,
                              std::optional<AXValue>& value) override;
  // Lends the value the desktop model holds: nothing is copied.
  AXResult lendAttributeValue(const Element& element, std::string_view attribute,
                              AXValueUse use) override;
  AXResult setAttributeValue(const Element& element, std::string_view attribute,
                             const AXValue& value) override;
  AXResult isAttributeSettable(const Element& element, std::string_view attribute,
                               bool& settable) override;
  AXResult copyActionNames(const Element& element, std::optional<AXValue>& names) override;
  AXResult performAction(const Element& element, std::string_view action) override;
  AXResult copyParameterizedAttributeValue(const Element& element, std::string_view attribute,
                                           const AXValue& parameter,
                                           std::optional<AXValue>& value) override;
  bool isSameElement(const Element& a, const Element& b) override;

 private:
  SimState& state_;
};

}  // namespace quelt::sim
