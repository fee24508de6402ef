// The platform of a build with no desktop backend: both permissions denied, no applications,
// no events, no capture. The helper still answers every request over it.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace quelt {

class UnavailablePlatform;

// Owns the services and hands out the Platform bundle.
class UnavailableDesktop {
 public:
  UnavailableDesktop();
  ~UnavailableDesktop();
  Platform& platform();

 private:
  std::unique_ptr<UnavailablePlatform> impl_;
};

}  // namespace quelt
