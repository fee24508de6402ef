#include "platform/linux/atspi_open_menus.h"

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>

#include <vector>

#include "platform/linux/atspi_roles.h"
#include "platform/linux/atspi_snapshot.h"

namespace quelt {
namespace {

// As deep below the application as the tree search looks (its children are level 1).
constexpr int kOpenMenuMaxLevel = 8;
// Showing menus looked at; an application listing more is left to the tree search.
constexpr int32_t kMaxMatches = 64;
constexpr int kMaxAncestors = 64;

constexpr size_t kRoleWords = (ATSPI_ROLE_LAST_DEFINED + 31) / 32;

void appendWords(DBusMessageIter& into, const std::vector<uint32_t>& words) {
  DBusMessageIter array;
  dbus_message_iter_open_container(&into, DBUS_TYPE_ARRAY, "i", &array);
  for (uint32_t word : words) {
    const auto value = static_cast<dbus_int32_t>(word);
    dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &value);
  }
  dbus_message_iter_close_container(&into, &array);
}

void appendInt32(DBusMessageIter& into, dbus_int32_t value) {
  dbus_message_iter_append_basic(&into, DBUS_TYPE_INT32, &value);
}

void setBit(std::vector<uint32_t>& words, uint32_t bit) { words[bit / 32] |= 1u << (bit % 32); }

// Collection.GetMatches: every SHOWING element whose role is a menu, in tree order.
Message showingMenusQuery(const ObjectRef& application) {
  Message call = Message::methodCall(application, "org.a11y.atspi.Collection", "GetMatches");
  std::vector<uint32_t> states(2, 0);
  setBit(states, ATSPI_STATE_SHOWING);
  std::vector<uint32_t> roles(kRoleWords, 0);
  setBit(roles, ATSPI_ROLE_MENU);
  setBit(roles, ATSPI_ROLE_POPUP_MENU);

  DBusMessageIter args, rule, attributes, interfaces;
  dbus_message_iter_init_append(call.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &rule);
  appendWords(rule, states);
  appendInt32(rule, ATSPI_Collection_MATCH_ALL);
  dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "{ss}", &attributes);
  dbus_message_iter_close_container(&rule, &attributes);
  appendInt32(rule, ATSPI_Collection_MATCH_ALL);
  appendWords(rule, roles);
  appendInt32(rule, ATSPI_Collection_MATCH_ANY);
  dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "s", &interfaces);
  dbus_message_iter_close_container(&rule, &interfaces);
  appendInt32(rule, ATSPI_Collection_MATCH_ALL);
  const dbus_bool_t invert = FALSE;
  dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &invert);
  dbus_message_iter_close_container(&args, &rule);
  const dbus_uint32_t sortBy = ATSPI_Collection_SORT_ORDER_CANONICAL;
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &sortBy);
  appendInt32(args, kMaxMatches);
  const dbus_bool_t traverse = TRUE;
  dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &traverse);
  return call;
}

bool isApplicationRoot(const ObjectRef& object) {
  return object.path == kRootPath && object.bus != kRegistryBus;
}

bool hidden(AtspiSnapshot& snapshot, const ObjectRef& object, bool childOfApplication) {
  const NodeCore core = snapshot.core(object);
  return core.role && core.states && isHiddenPopup(*core.role, *core.states, childOfApplication);
}

// The level of object below its application, when a walk of visible children reaches it
// without passing a menu bar; nothing otherwise.
std::optional<int> reachableLevel(AtspiSnapshot& snapshot, const ObjectRef& application,
                                  const ObjectRef& object, const RoleName& roleOf) {
  ObjectRef current = object;
  for (int level = 1; level <= kMaxAncestors; ++level) {
    auto parent = snapshot.parent(current);
    if (!parent || parent->bus != application.bus) return std::nullopt;
    const bool top = isApplicationRoot(*parent);
    if (hidden(snapshot, current, top)) return std::nullopt;
    if (top) return level;
    if (roleOf(*parent) == "AXMenuBar") return std::nullopt;
    current = std::move(*parent);
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> openMenuOf(AtspiSnapshot& snapshot, const ObjectRef& application,
                               const RoleName& roleOf, const VisibleChildren& visibleChildren) {
  if (application.empty()) return std::nullopt;
  const auto topLevels = visibleChildren(application);
  if (!topLevels) return std::nullopt;
  for (const auto& window : *topLevels) {
    if (roleOf(window) == "AXMenu") return true;
  }
  // The query runs through the application's whole tree at the toolkit's own pace: GTK takes
  // longer than a call's deadline over a box of 10,000 children, and an application that let
  // a call time out is asked nothing more in the request. Only the browsers are asked, whose
  // trees are deep and whose menus need not show as top-levels; the others are searched.
  const auto toolkit = snapshot.toolkitName(application.bus);
  if (!toolkit || (*toolkit != "Gecko" && *toolkit != "Chromium")) return std::nullopt;

  const CallResult result = snapshot.call(application.bus, showingMenusQuery(application));
  const auto menus = readObjectRefList(result.reply);
  if (!menus) return std::nullopt;
  for (const auto& menu : *menus) {
    if (menu.bus != application.bus) continue;
    const auto level = reachableLevel(snapshot, application, menu, roleOf);
    if (!level) continue;
    if (*level <= kOpenMenuMaxLevel) return true;
    // A window holding a menu is itself that menu, one level up.
    if (*level == kOpenMenuMaxLevel + 1) {
      const auto parent = snapshot.parent(menu);
      if (parent && roleOf(*parent) == "AXMenu") return true;
    }
  }
  if (menus->size() >= static_cast<size_t>(kMaxMatches)) return std::nullopt;
  return false;
}

}  // namespace quelt
