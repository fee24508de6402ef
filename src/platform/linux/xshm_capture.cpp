#include "platform/linux/xshm_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/common/work_pool.h"
#include "platform/linux/x11_outputs.h"
#include "platform/linux/x11_watchdog.h"
#include "platform/linux/xshm_capture_pixels.h"

namespace quelt {
namespace {

// Rows per piece of pixel conversion handed to the pool.
constexpr int kConvertRows = 64;
// A whole screen image crosses the connection: more than a call's time, still bounded.
constexpr std::chrono::milliseconds kCaptureTimeout{5000};

}  // namespace

// Every wait on the connection is bounded: its set-up by kX11CallTimeout, each use of it
// (reading the outputs; a capture with its segment) and its closing by kCaptureTimeout. A
// server that does not answer in time counts as gone: the connection is marked broken and
// the next request opens a new one.
struct XShmCapture::Session {
  SocketWatchdog watchdog;  // outlives the connection
  ::Display* display = nullptr;
  bool broken = false;
  // The shared-memory image, of the last capture's size; attached to display.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  // The last image handed out, filled again when its receiver has let it go.
  std::shared_ptr<CapturedImage> spare;

  ~Session() { close(); }

  // The connection, opened anew when there is none or it broke; null when no server answers.
  // A server that goes away marks it broken instead of ending the process.
  ::Display* connection() {
    if (display && broken) close();
    if (!display) {
      broken = false;
      display = openDisplayWithin(watchdog, &broken);
    }
    return display;
  }

  void close() {
    if (!display) return;
    X11CallDeadline deadline(watchdog, display, kCaptureTimeout);
    dropSegment();
    XCloseDisplay(display);
    display = nullptr;
  }

  void dropSegment() {
    if (!image) return;
    if (!broken) {
      XShmDetach(display, &segment);
      XSync(display, False);
    }
    shmdt(segment.shmaddr);
    image->data = nullptr;  // the segment is not XDestroyImage's to free
    XDestroyImage(image);
    image = nullptr;
  }

  // A shared-memory image of this size attached to the connection, or null without MIT-SHM.
  XImage* sharedImage(int width, int height) {
    if (image && image->width == width && image->height == height) return image;
    dropSegment();
    if (!XShmQueryExtension(display)) return nullptr;
    const int screen = DefaultScreen(display);
    segment = XShmSegmentInfo{};
    XImage* made =
        XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                        ZPixmap, nullptr, &segment, width, height);
    if (!made) return nullptr;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(made->bytes_per_line) * made->height,
                           IPC_CREAT | 0600);
    void* memory = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : nullptr;
    if (segment.shmid >= 0) {
      // Removed now, freed by the kernel once both sides have detached: nothing leaks if the
      // helper dies.
      if (memory != reinterpret_cast<void*>(-1)) {
        segment.shmaddr = made->data = static_cast<char*>(memory);
        segment.readOnly = False;
        if (XShmAttach(display, &segment)) {
          XSync(display, False);
          shmctl(segment.shmid, IPC_RMID, nullptr);
          image = made;
          return image;
        }
        shmdt(memory);
      }
      shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    made->data = nullptr;
    XDestroyImage(made);
    return nullptr;
  }

  // An image buffer of this size: the spare one when nobody holds it any more.
  std::shared_ptr<CapturedImage> buffer(int width, int height, PixelLayout layout) {
    if (!spare || spare.use_count() > 1) spare = std::make_shared<CapturedImage>();
    spare->width = width;
    spare->height = height;
    spare->layout = layout;
    spare->rgba.resize(static_cast<size_t>(width) * height * 4);
    return spare;
  }
};

XShmCapture::XShmCapture(WorkPool& pool) : pool_(pool), encoder_(pool) {}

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
  start([this, handler = std::move(handler)] {
    std::optional<ShareableContent> content;
    {
      std::lock_guard<std::mutex> lock(sessionMutex_);
      if (!session_) session_ = std::make_unique<Session>();
      // The connection kept from an earlier capture may have lost its server since (a
      // restarted desktop): one fresh connection is tried before giving up.
      for (int attempt = 0; attempt < 2 && !content; ++attempt) {
        ::Display* display = session_->connection();
        if (!display) break;
        std::vector<X11Output> outputs;
        {
          X11CallDeadline deadline(session_->watchdog, display, kCaptureTimeout);
          outputs = activeOutputs(display);
        }
        if (session_->broken) continue;
        content.emplace();
        for (const auto& output : outputs) {
          content->displays.push_back(CaptureDisplay{output.id, output.width, output.height});
        }
      }
    }
    if (!content) {
      handler(std::nullopt, CaptureError{"no X display to capture (is DISPLAY set?)"});
      return;
    }
    handler(std::move(content), std::nullopt);
  });
}

void XShmCapture::captureImage(const CaptureDisplay& target, int width, int height, bool,
                               ImageHandler handler) {
  start([this, target, width, height, handler = std::move(handler)] {
    std::shared_ptr<const CapturedImage> result;
    std::optional<CaptureError> error;
    {
      std::lock_guard<std::mutex> lock(sessionMutex_);
      if (!session_) session_ = std::make_unique<Session>();
      Session& session = *session_;
      ::Display* display = session.connection();
      if (!display) {
        error = CaptureError{"no X display to capture (is DISPLAY set?)"};
      } else {
        X11CallDeadline deadline(session.watchdog, display, kCaptureTimeout);
        const auto outputs = activeOutputs(display);
        auto output = std::find_if(outputs.begin(), outputs.end(),
                                   [&](const X11Output& o) { return o.id == target.displayID; });
        const int screen = DefaultScreen(display);
        const int w = output == outputs.end()
                          ? 0
                          : std::min(width, DisplayWidth(display, screen) - output->x);
        const int h = output == outputs.end()
                          ? 0
                          : std::min(height, DisplayHeight(display, screen) - output->y);
        XImage* plain = nullptr;
        XImage* grabbed = nullptr;
        if (output == outputs.end()) {
          error = CaptureError{"the display is no longer connected"};
        } else if (w <= 0 || h <= 0) {
          error = CaptureError{"the display has no pixels to capture"};
        } else if (XImage* shared = session.sharedImage(w, h);
                   shared && XShmGetImage(display, DefaultRootWindow(display), shared, output->x,
                                          output->y, AllPlanes)) {
          grabbed = shared;
        } else {
          plain = XGetImage(display, DefaultRootWindow(display), output->x, output->y, w, h,
                            AllPlanes, ZPixmap);
          grabbed = plain;
        }
        if (grabbed) {
          std::shared_ptr<CapturedImage> image = session.buffer(w, h, capturedLayout(grabbed));
          const size_t pieces = (static_cast<size_t>(h) + kConvertRows - 1) / kConvertRows;
          pool_.run(pieces, [&](size_t i) {
            const int first = static_cast<int>(i) * kConvertRows;
            copyCapturedRows(grabbed, first, std::min(h, first + kConvertRows), image->rgba.data());
          });
          result = std::move(image);
        } else if (!error) {
          error = CaptureError{"the X server returned no image"};
        }
        if (plain) XDestroyImage(plain);
        if (session.broken) session.close();
      }
    }
    handler(std::move(result), std::move(error));
  });
}

std::optional<std::vector<uint8_t>> XShmCapture::pngRepresentation(const CapturedImage& image) {
  return encoder_.encode(image);
}

}  // namespace quelt
