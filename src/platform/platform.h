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
  // The readiness record's "detail" sentences, telling this platform's user what to do. The
  // defaults are the macOS texts.
  virtual std::string readyDetail() { return "Accessibility and Screen Recording are available."; }
  virtual std::string screenCaptureMissingDetail() {
    return "Screen Recording is required for screenshots and vision fallback.";
  }
  virtual std::string accessibilityMissingDetail() {
    return "Accessibility is checked for the signed QueltDesktopControl.app Bundle. Add Quelt "
           "Desktop Control to System Settings > Privacy & Security > Accessibility during local "
           "development, then relaunch the helper.";
  }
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
