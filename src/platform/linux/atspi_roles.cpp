/*
 * Translates AT-SPI role numbers into the names and value kinds the rest of the code works with,
 * and sorts roles into groups that are treated alike. The rows are spread at compile time into an
 * array indexed by role number, so roleInfo is one bounds check and one index. The group
 * predicates are switches over the AT-SPI number and do not consult that array: a role added to
 * the rows joins no group until it is also given a case there. Nothing here changes at run time.
 */
#include "platform/linux/atspi_roles.h"

#include <atspi/atspi-constants.h>

#include <array>
#include <cstddef>

namespace quelt {
namespace {

// One mapping, keyed by the role number. The rows may stand in any order, since buildTable places
// each by its key; were a role listed twice, the later row would win.
struct Row {
  AtspiRole atspi;
  RoleInfo info;
};

// Roles the logic compares ("AXWindow", "AXMenu", "AXMenuBar", "AXMenuItem", "AXScrollBar",
// "AXScrollArea") come first; the rest follow the nearest macOS role so that clients see
// familiar names.
constexpr Row kRows[] = {
    {ATSPI_ROLE_FRAME, {"AXWindow", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DIALOG, {"AXWindow", "AXDialog", ValueKind::none}},
    {ATSPI_ROLE_ALERT, {"AXWindow", "AXDialog", ValueKind::none}},
    {ATSPI_ROLE_FILE_CHOOSER, {"AXWindow", "AXDialog", ValueKind::none}},
    {ATSPI_ROLE_WINDOW, {"AXWindow", nullptr, ValueKind::none}},
    {ATSPI_ROLE_MENU, {"AXMenu", nullptr, ValueKind::none}},
    {ATSPI_ROLE_POPUP_MENU, {"AXMenu", nullptr, ValueKind::none}},
    {ATSPI_ROLE_MENU_BAR, {"AXMenuBar", nullptr, ValueKind::none}},
    {ATSPI_ROLE_MENU_ITEM, {"AXMenuItem", nullptr, ValueKind::none}},
    {ATSPI_ROLE_CHECK_MENU_ITEM, {"AXMenuItem", nullptr, ValueKind::checked}},
    {ATSPI_ROLE_RADIO_MENU_ITEM, {"AXMenuItem", nullptr, ValueKind::checked}},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, {"AXMenuItem", nullptr, ValueKind::none}},
    {ATSPI_ROLE_SCROLL_BAR, {"AXScrollBar", nullptr, ValueKind::scrollFraction}},
    {ATSPI_ROLE_SCROLL_PANE, {"AXScrollArea", nullptr, ValueKind::none}},
    {ATSPI_ROLE_APPLICATION, {"AXApplication", nullptr, ValueKind::none}},
    {ATSPI_ROLE_PUSH_BUTTON, {"AXButton", nullptr, ValueKind::none}},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, {"AXMenuButton", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TOGGLE_BUTTON, {"AXCheckBox", "AXToggle", ValueKind::checked}},
    {ATSPI_ROLE_CHECK_BOX, {"AXCheckBox", nullptr, ValueKind::checked}},
    {ATSPI_ROLE_RADIO_BUTTON, {"AXRadioButton", nullptr, ValueKind::checked}},
    {ATSPI_ROLE_COMBO_BOX, {"AXComboBox", nullptr, ValueKind::none}},
    {ATSPI_ROLE_AUTOCOMPLETE, {"AXComboBox", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ENTRY, {"AXTextField", nullptr, ValueKind::text}},
    {ATSPI_ROLE_TEXT, {"AXTextField", nullptr, ValueKind::text}},
    {ATSPI_ROLE_PASSWORD_TEXT, {"AXTextField", "AXSecureTextField", ValueKind::none}},
    {ATSPI_ROLE_EDITBAR, {"AXTextField", nullptr, ValueKind::text}},
    {ATSPI_ROLE_SPIN_BUTTON, {"AXIncrementor", nullptr, ValueKind::text}},
    {ATSPI_ROLE_DOCUMENT_TEXT, {"AXTextArea", nullptr, ValueKind::text}},
    {ATSPI_ROLE_TERMINAL, {"AXTextArea", nullptr, ValueKind::text}},
    {ATSPI_ROLE_LABEL, {"AXStaticText", nullptr, ValueKind::staticText}},
    {ATSPI_ROLE_STATIC, {"AXStaticText", nullptr, ValueKind::staticText}},
    {ATSPI_ROLE_CAPTION, {"AXStaticText", nullptr, ValueKind::staticText}},
    {ATSPI_ROLE_ACCELERATOR_LABEL, {"AXStaticText", nullptr, ValueKind::none}},
    {ATSPI_ROLE_PARAGRAPH, {"AXStaticText", nullptr, ValueKind::staticText}},
    {ATSPI_ROLE_HEADING, {"AXHeading", nullptr, ValueKind::staticText}},
    {ATSPI_ROLE_LINK, {"AXLink", nullptr, ValueKind::none}},
    {ATSPI_ROLE_IMAGE, {"AXImage", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ICON, {"AXImage", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ANIMATION, {"AXImage", nullptr, ValueKind::none}},
    {ATSPI_ROLE_CHART, {"AXImage", nullptr, ValueKind::none}},
    {ATSPI_ROLE_SLIDER, {"AXSlider", nullptr, ValueKind::number}},
    {ATSPI_ROLE_DIAL, {"AXSlider", nullptr, ValueKind::number}},
    {ATSPI_ROLE_PROGRESS_BAR, {"AXProgressIndicator", nullptr, ValueKind::number}},
    {ATSPI_ROLE_LEVEL_BAR, {"AXLevelIndicator", nullptr, ValueKind::number}},
    {ATSPI_ROLE_PAGE_TAB_LIST, {"AXTabGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_PAGE_TAB, {"AXRadioButton", "AXTabButton", ValueKind::none}},
    {ATSPI_ROLE_LIST, {"AXList", nullptr, ValueKind::none}},
    {ATSPI_ROLE_LIST_BOX, {"AXList", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DESCRIPTION_LIST, {"AXList", nullptr, ValueKind::none}},
    {ATSPI_ROLE_LIST_ITEM, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TABLE, {"AXTable", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TREE, {"AXOutline", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TREE_TABLE, {"AXOutline", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TABLE_ROW, {"AXRow", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TREE_ITEM, {"AXRow", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TABLE_CELL, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TABLE_ROW_HEADER, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_COLUMN_HEADER, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ROW_HEADER, {"AXCell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TOOL_BAR, {"AXToolbar", nullptr, ValueKind::none}},
    {ATSPI_ROLE_TOOL_TIP, {"AXHelpTag", nullptr, ValueKind::none}},
    {ATSPI_ROLE_SPLIT_PANE, {"AXSplitGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_SEPARATOR, {"AXSplitter", nullptr, ValueKind::none}},
    {ATSPI_ROLE_COLOR_CHOOSER, {"AXColorWell", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DATE_EDITOR, {"AXDateField", nullptr, ValueKind::none}},
    {ATSPI_ROLE_CALENDAR, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_RULER, {"AXRuler", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DOCUMENT_FRAME, {"AXWebArea", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DOCUMENT_WEB, {"AXWebArea", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DOCUMENT_EMAIL, {"AXWebArea", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DOCUMENT_SPREADSHEET, {"AXTable", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DOCUMENT_PRESENTATION, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_PANEL, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_FILLER, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_GROUPING, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_SECTION, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_FORM, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_VIEWPORT, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_STATUS_BAR, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_INFO_BAR, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_NOTIFICATION, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_HEADER, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_FOOTER, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ARTICLE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_LANDMARK, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_BLOCK_QUOTE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_ROOT_PANE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_LAYERED_PANE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_GLASS_PANE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_INTERNAL_FRAME, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_OPTION_PANE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DIRECTORY_PANE, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_EMBEDDED, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_CANVAS, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_DRAWING_AREA, {"AXGroup", nullptr, ValueKind::none}},
    {ATSPI_ROLE_HTML_CONTAINER, {"AXGroup", nullptr, ValueKind::none}},
};

// Serves both the roles without a row and the numbers beyond the table. It has static storage, so
// roleInfo can return a reference to it.
constexpr RoleInfo kUnknown{"AXUnknown", nullptr, ValueKind::none};

// One more than the highest index, so that ATSPI_ROLE_LAST_DEFINED itself still falls inside the
// table.
constexpr size_t kRoleCount = ATSPI_ROLE_LAST_DEFINED + 1;

// Evaluated by the compiler, since kTable is constexpr: a row whose role lay outside the array
// would stop the build rather than write out of bounds.
constexpr std::array<RoleInfo, kRoleCount> buildTable() {
  std::array<RoleInfo, kRoleCount> table{};
  // Value-initialised entries have a null role pointer. Filling them all first means that a role
  // without a row, such as ATSPI_ROLE_INVALID, reads as "AXUnknown" and no caller compares or
  // prints a null string.
  for (auto& entry : table) entry = kUnknown;
  for (const auto& row : kRows) table[row.atspi] = row.info;
  return table;
}

constexpr auto kTable = buildTable();

}  // namespace

const RoleInfo& roleInfo(uint32_t atspiRole) {
  // The number comes from another process and may be newer than the header this was built with, or
  // plain nonsense: 9999 is past the end and gives kUnknown. Either result lives as long as the
  // program, so callers may keep the reference.
  return atspiRole < kTable.size() ? kTable[atspiRole] : kUnknown;
}

// The same five roles that kRows names "AXWindow". The two lists are separate: a role given that
// name only in kRows would not count as a window in isHiddenPopup. ATSPI_ROLE_INTERNAL_FRAME is
// left out here and reads as "AXGroup" there.
bool isWindowRole(uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_WINDOW:
      return true;
    default:
      return false;
  }
}

bool isHiddenPopup(uint32_t atspiRole, uint64_t states, bool childOfApplication) {
  // states holds one bit per AtspiStateType value; the 64-bit one keeps the shift in the width of
  // the set. An element that is showing is not hidden, whatever its role.
  if ((states & (uint64_t{1} << ATSPI_STATE_SHOWING)) != 0) return false;
  // A menu that is not showing is hidden at any depth, a window only directly below its
  // application. With states 0, a frame is hidden when childOfApplication is true and kept when it
  // is false, while a menu is hidden in both cases.
  const bool menu = atspiRole == ATSPI_ROLE_MENU || atspiRole == ATSPI_ROLE_POPUP_MENU;
  return menu || (childOfApplication && isWindowRole(atspiRole));
}

// Wider than the roles whose value kind is text: a password text and an autocomplete take typed
// text too, though their rows have ValueKind::none. Testing the value kind instead would therefore
// miss both.
bool isTextEntryRole(uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_AUTOCOMPLETE:
      return true;
    default:
      return false;
  }
}

// Decided by the AT-SPI role because the mapped name is too coarse: a viewport clips and a panel
// does not, yet both read as "AXGroup".
bool clipsChildren(uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
      return true;
    default:
      return false;
  }
}

// The mapped names cannot stand in for this test. A table cell and a column header are both
// "AXCell", but only the cell is an item; a tree item and a table row are both "AXRow", but only
// the tree item is.
bool isListItemRole(uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TREE_ITEM:
      return true;
    default:
      return false;
  }
}

// AtspiSnapshot::prefetchOwnReads asks this before sending GetRelationSet ahead, and then only for
// an element whose own name is missing or empty. Each role added here can thus cost one more call
// per unnamed element of a walk; labelledBy still asks on demand for a role that is not listed.
bool takesNameFromLabel(uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_PROGRESS_BAR:
      return true;
    default:
      return false;
  }
}

}  // namespace quelt
