#include "platform/linux/xshm_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "platform/common/png_encoder.h"
#include "platform/linux/x11_outputs.h"
#include "platform/linux/x11_watchdog.h"

namespace quelt {
namespace {

// A whole screen image crosses the connection: more than a call's time, still bounded.
constexpr std::chrono::milliseconds kCaptureTimeout{5000};

// A connection of the capture's own, every wait on it bounded: set-up by kX11CallTimeout,
// the whole capture, closing included, by kCaptureTimeout.
class CaptureConnection {
 public:
  CaptureConnection() : display_(openDisplayWithin(watchdog_, &broken_)) {
    if (display_) watchdog_.arm(ConnectionNumber(display_), kCaptureTimeout);
  }
  ~CaptureConnection() { reset(); }
  CaptureConnection(const CaptureConnection&) = delete;
  CaptureConnection& operator=(const CaptureConnection&) = delete;

  ::Display* get() const { return display_; }
  explicit operator bool() const { return display_ != nullptr; }
  void reset() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    watchdog_.disarm();
  }

 private:
  X11Watchdog watchdog_;
  bool broken_ = false;
  ::Display* display_;
};

int channelShift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// 8-bit RGBA rows from any true-colour image.
std::shared_ptr<CapturedImage> toRgba(XImage* image) {
  auto out = std::make_shared<CapturedImage>();
  out->width = image->width;
  out->height = image->height;
  out->rgba.resize(static_cast<size_t>(image->width) * image->height * 4);
  uint8_t* dst = out->rgba.data();
  const bool common = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff;
  if (common) {
    // Bytes in memory: blue, green, red, unused.
    for (int y = 0; y < image->height; ++y) {
      const auto* src = reinterpret_cast<const uint8_t*>(image->data) +
                        static_cast<size_t>(y) * image->bytes_per_line;
      for (int x = 0; x < image->width; ++x, src += 4, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 0xff;
      }
    }
    return out;
  }
  const int rs = channelShift(image->red_mask), gs = channelShift(image->green_mask),
            bs = channelShift(image->blue_mask);
  const unsigned long rmax = image->red_mask >> rs, gmax = image->green_mask >> gs,
                      bmax = image->blue_mask >> bs;
  auto scale = [](unsigned long value, unsigned long max) {
    return static_cast<uint8_t>(max ? value * 255 / max : 0);
  };
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x, dst += 4) {
      const unsigned long pixel = XGetPixel(image, x, y);
      dst[0] = scale((pixel & image->red_mask) >> rs, rmax);
      dst[1] = scale((pixel & image->green_mask) >> gs, gmax);
      dst[2] = scale((pixel & image->blue_mask) >> bs, bmax);
      dst[3] = 0xff;
    }
  }
  return out;
}

std::shared_ptr<CapturedImage> grabShared(::Display* display, int x, int y, int width, int height) {
  if (!XShmQueryExtension(display)) return nullptr;
  const int screen = DefaultScreen(display);
  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      ZPixmap, nullptr, &segment, width, height);
  if (!image) return nullptr;
  std::shared_ptr<CapturedImage> result;
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                         IPC_CREAT | 0600);
  if (segment.shmid >= 0) {
    void* memory = shmat(segment.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void*>(-1)) {
      segment.shmaddr = image->data = static_cast<char*>(memory);
      segment.readOnly = False;
      if (XShmAttach(display, &segment)) {
        XSync(display, False);
        if (XShmGetImage(display, DefaultRootWindow(display), image, x, y, AllPlanes)) {
          result = toRgba(image);
        }
        XShmDetach(display, &segment);
        XSync(display, False);
      }
      shmdt(memory);
    }
    shmctl(segment.shmid, IPC_RMID, nullptr);
  }
  image->data = nullptr;  // the segment is not XDestroyImage's to free
  XDestroyImage(image);
  return result;
}

std::shared_ptr<CapturedImage> grabPlain(::Display* display, int x, int y, int width, int height) {
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return nullptr;
  auto result = toRgba(image);
  XDestroyImage(image);
  return result;
}

}  // namespace

XShmCapture::~XShmCapture() {
  for (auto& worker : workers_) worker.thread.join();
}

void XShmCapture::start(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(mutex_);
  // Threads that have finished are joined here, so none piles up.
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
  workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                              work();
                              done->store(true);
                            }),
                            done});
}

void XShmCapture::getShareableContent(ContentHandler handler) {
  start([handler = std::move(handler)] {
    CaptureConnection display;
    if (!display) {
      handler(std::nullopt, CaptureError{"no X display to capture (is DISPLAY set?)"});
      return;
    }
    ShareableContent content;
    for (const auto& output : activeOutputs(display.get())) {
      content.displays.push_back(CaptureDisplay{output.id, output.width, output.height});
    }
    display.reset();
    handler(std::move(content), std::nullopt);
  });
}

void XShmCapture::captureImage(const CaptureDisplay& target, int width, int height, bool,
                               ImageHandler handler) {
  start([target, width, height, handler = std::move(handler)] {
    CaptureConnection display;
    if (!display) {
      handler(nullptr, CaptureError{"no X display to capture (is DISPLAY set?)"});
      return;
    }
    const auto outputs = activeOutputs(display.get());
    auto output = std::find_if(outputs.begin(), outputs.end(),
                               [&](const X11Output& o) { return o.id == target.displayID; });
    if (output == outputs.end()) {
      handler(nullptr, CaptureError{"the display is no longer connected"});
      return;
    }
    const int screen = DefaultScreen(display.get());
    const int w = std::min(width, DisplayWidth(display.get(), screen) - output->x);
    const int h = std::min(height, DisplayHeight(display.get(), screen) - output->y);
    if (w <= 0 || h <= 0) {
      handler(nullptr, CaptureError{"the display has no pixels to capture"});
      return;
    }
    auto image = grabShared(display.get(), output->x, output->y, w, h);
    if (!image) image = grabPlain(display.get(), output->x, output->y, w, h);
    display.reset();
    if (!image) {
      handler(nullptr, CaptureError{"the X server returned no image"});
      return;
    }
    handler(std::move(image), std::nullopt);
  });
}

std::optional<std::vector<uint8_t>> XShmCapture::pngRepresentation(const CapturedImage& image) {
  return encodePng(image);
}

}  // namespace quelt
