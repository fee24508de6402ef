// Whether an application has a context or pop-up menu open, asked of the application itself:
// one query of its showing menus (AT-SPI Collection) and a look at its top-level windows, in
// place of a walk of its whole tree before every action.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/linux/dbus_message_io.h"

namespace quelt {

class AtspiSnapshot;

// An element's role under the names the logic uses ("AXMenu", "AXMenuBar", "AXWindow", ...).
using RoleName = std::function<std::string(const ObjectRef&)>;
// An element's visible children, closed menus and hidden top-level windows left out.
using VisibleChildren = std::function<std::optional<std::vector<ObjectRef>>(const ObjectRef&)>;

// True when a visible top-level of application is a menu, or a showing menu lies within
// kOpenMenuMaxLevel levels below it with no menu bar and no hidden menu or window above it:
// what a search of the tree finds. Nothing when the application has no Collection interface
// (Qt) or lists more showing menus than are looked at.
std::optional<bool> openMenuOf(AtspiSnapshot& snapshot, const ObjectRef& application,
                               const RoleName& roleOf, const VisibleChildren& visibleChildren);

}  // namespace quelt
