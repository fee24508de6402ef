// How AT-SPI roles read as the role names the helper's logic compares: a fixed table.
#pragma once

#include <cstdint>

namespace quelt {

// What "AXValue" of an element of that role is.
enum class ValueKind {
  none,
  text,            // the element's text (never read from a password text)
  staticText,      // the text of a label, paragraph or heading, never settable
  number,          // the current value of its Value interface
  scrollFraction,  // the current value as 0..1 of its range
  checked,         // 1 when CHECKED, else 0
};

struct RoleInfo {
  const char* role;     // "AXButton"
  const char* subrole;  // nullptr when there is none
  ValueKind value;
};

// The entry for an AT-SPI role (AtspiRole); "AXUnknown" for roles without one.
const RoleInfo& roleInfo(uint32_t atspiRole);

// Frames, dialogs, alerts and plain windows: the roles of top-level windows.
bool isWindowRole(uint32_t atspiRole);

// Closed menus, and top-level windows (children of the application) that are not showing:
// AT-SPI keeps them in the tree, but they are no part of what a user sees.
bool isHiddenPopup(uint32_t atspiRole, uint64_t states, bool childOfApplication);

// Roles whose "activate" action means "commit the text" rather than a press.
bool isTextEntryRole(uint32_t atspiRole);

// Containers that show only what lies inside them (scroll panes, viewports, lists, tables,
// menus, documents): a descendant is on screen only as far as it lies within.
bool clipsChildren(uint32_t atspiRole);

// Items of a list, table or tree, whose "toggle" selects them rather than presses them.
bool isListItemRole(uint32_t atspiRole);

// Controls a label names (GTK gives them their label through LABELLED_BY, not as a name).
bool takesNameFromLabel(uint32_t atspiRole);

}  // namespace quelt
