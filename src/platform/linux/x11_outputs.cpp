#include "platform/linux/x11_outputs.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quelt {
namespace {

bool hasRandr(Display* display) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &eventBase, &errorBase) &&
         XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 3));
}

X11Output wholeScreen(Display* display) {
  const int screen = DefaultScreen(display);
  return X11Output{1, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

}  // namespace

std::vector<X11Output> activeOutputs(Display* display) {
  std::vector<X11Output> outputs;
  if (!display) return outputs;
  if (!hasRandr(display)) {
    outputs.push_back(wholeScreen(display));
    return outputs;
  }
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) {
    outputs.push_back(wholeScreen(display));
    return outputs;
  }
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (!info) continue;
    if (info->connection == RR_Connected && info->crtc != None) {
      if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
        if (crtc->width > 0 && crtc->height > 0) {
          outputs.push_back(X11Output{static_cast<uint32_t>(resources->outputs[i]), crtc->x,
                                      crtc->y, static_cast<int>(crtc->width),
                                      static_cast<int>(crtc->height)});
        }
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(resources);
  if (outputs.empty()) outputs.push_back(wholeScreen(display));
  return outputs;
}

std::optional<X11Output> primaryOutput(Display* display) {
  if (!display) return std::nullopt;
  auto outputs = activeOutputs(display);
  if (outputs.empty()) return std::nullopt;
  if (hasRandr(display)) {
    const RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    for (const auto& output : outputs) {
      if (output.id == primary) return output;
    }
  }
  return outputs.front();
}

}  // namespace quelt
