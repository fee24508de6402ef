// Everything the helper's logic knows of the desktop comes through these services. A backend
// owns them; the helper holds only references.
#pragma once

#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/input_sources.h"
#include "platform/processes.h"
#include "platform/screen_capture.h"
#include "platform/workspace.h"

namespace quelt {

// Facts about the helper's own build and process.
class HostInfo {
 public:
  virtual ~HostInfo() = default;
  // The identifier of the application bundle the helper runs from, or nothing.
  virtual std::optional<std::string> mainBundleIdentifier() = 0;
  // "platform" and "backend" of the readiness record.
  virtual std::string platformName() = 0;
  virtual std::string backendName() = 0;
};

struct Platform {
  Accessibility& accessibility;
  Events& events;
  Display& display;
  Workspace& workspace;
  Processes& processes;
  ScreenCapture& screenCapture;
  InputSources& inputSources;
  Clock& clock;
  HostInfo& host;
};

}  // namespace quelt
