/*
 * Supplies makeDesktopBackend for a build without a desktop: the backend owns an
 * UnavailableDesktop and passes on its Platform.
 */
#include "platform/desktop_backend.h"
#include "platform/unavailable/unavailable_platform.h"

namespace quelt {
namespace {

class UnavailableBackend : public DesktopBackend {
 public:
  Platform& platform() override { return desktop_.platform(); }

 private:
  UnavailableDesktop desktop_;
};

}  // namespace

std::unique_ptr<DesktopBackend> makeDesktopBackend() {
  return std::make_unique<UnavailableBackend>();
}

}  // namespace quelt
