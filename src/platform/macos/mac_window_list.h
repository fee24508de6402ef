// The window server's on-screen window list (Quartz Window Services), plain CoreFoundation.
#pragma once

#include <optional>
#include <vector>

#include "platform/workspace.h"

namespace quelt::macos {

// On-screen windows without desktop elements, front to back, each converted once; nothing
// when the server gives no list or an entry that is no window.
std::optional<std::vector<ScreenWindow>> copyOnScreenWindowList();

}  // namespace quelt::macos
