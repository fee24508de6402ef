#include "platform/sim/sim_capture.h"

#include <png.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/common/png_encoder.h"
#include "platform/sim/sim_state.h"

namespace quelt::sim {
namespace {

// The largest side a capture is made at; a display's side is at most this already.
constexpr int kMaxSide = 16384;

// A file name as a JSON string: the problem stays on one line whatever the name holds.
std::string inQuotesOf(const std::string& file) {
  return nlohmann::json(file).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The picture the desktop file gives the display with this identifier, or null.
std::shared_ptr<const CapturedImage> pictureOf(const Screen& screen, uint32_t displayID) {
  for (size_t i = 0; i < screen.displays.size(); ++i) {
    if (screen.displays[i].displayID == displayID) {
      return i < screen.images.size() ? screen.images[i] : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const CapturedImage> readPngPicture(const std::string& file, int width, int height,
                                                    std::string& problem) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  auto failed = [&](const std::string& what) {
    problem = what;
    png_image_free(&reader);
    return nullptr;
  };
  if (!png_image_begin_read_from_file(&reader, file.c_str())) {
    return failed(inQuotesOf(file) + " cannot be read as a PNG (" + reader.message + ")");
  }
  // Checked before the pixels are read, so a wrong file never costs its full size.
  if (reader.width != static_cast<png_uint_32>(width) ||
      reader.height != static_cast<png_uint_32>(height)) {
    return failed(inQuotesOf(file) + " is " + std::to_string(reader.width) + "x" +
                  std::to_string(reader.height) + " pixels, the display " + std::to_string(width) +
                  "x" + std::to_string(height));
  }
  reader.format = PNG_FORMAT_RGBA;
  auto picture = std::make_shared<CapturedImage>();
  picture->width = width;
  picture->height = height;
  picture->rgba.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, picture->rgba.data(), 0, nullptr)) {
    return failed(inQuotesOf(file) + " cannot be read as a PNG (" + reader.message + ")");
  }
  return picture;
}

CapturedImage capturePattern(int width, int height) {
  CapturedImage image;
  image.width = std::clamp(width, 0, kMaxSide);
  image.height = std::clamp(height, 0, kMaxSide);
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  uint8_t* p = image.rgba.data();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      *p++ = static_cast<uint8_t>(x);
      *p++ = static_cast<uint8_t>(y);
      *p++ = static_cast<uint8_t>((x / 64 + y / 64) % 2 == 0 ? 0x40 : 0xC0);
      *p++ = 0xFF;
    }
  }
  return image;
}

SimScreenCapture::~SimScreenCapture() {
  // A joined content handler may have started an image handler: join until none is left.
  while (joinOtherThreads() > 0) {
  }
  // Only the calling thread itself can remain, when a handler ends the desktop.
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (std::thread& t : threads_) t.detach();
}

template <class F>
void SimScreenCapture::startThread(F work) {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  threads_.emplace_back(std::move(work));
}

size_t SimScreenCapture::joinOtherThreads() {
  std::vector<std::thread> finishing;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    auto self = std::this_thread::get_id();
    auto mine = std::partition(threads_.begin(), threads_.end(),
                               [&](const std::thread& t) { return t.get_id() == self; });
    std::move(mine, threads_.end(), std::back_inserter(finishing));
    threads_.erase(mine, threads_.end());
  }
  for (std::thread& t : finishing) t.join();
  return finishing.size();
}

void SimScreenCapture::getShareableContent(ContentHandler handler) {
  state_.enter();
  joinOtherThreads();
  const Screen& screen = state_.desktop.screen;
  std::optional<ShareableContent> content;
  std::optional<CaptureError> error;
  if (screen.contentError) {
    error = CaptureError{*screen.contentError};
  } else if (!screen.noContent) {
    content = ShareableContent{screen.displays};
  }
  startThread(
      [handler = std::move(handler), content = std::move(content),
       error = std::move(error)]() mutable { handler(std::move(content), std::move(error)); });
}

void SimScreenCapture::captureImage(const CaptureDisplay& display, int width, int height, bool,
                                    ImageHandler handler) {
  state_.enter();
  joinOtherThreads();
  const Screen& screen = state_.desktop.screen;
  std::shared_ptr<const CapturedImage> image;
  std::optional<CaptureError> error;
  if (screen.imageError) {
    error = CaptureError{*screen.imageError};
  } else if (!screen.noImage) {
    // The display's picture is of its size; asked for another size, it is the pattern.
    image = pictureOf(screen, display.displayID);
    if (!image || image->width != width || image->height != height) {
      image = std::make_shared<const CapturedImage>(capturePattern(width, height));
    }
  }
  startThread(
      [handler = std::move(handler), image = std::move(image), error = std::move(error)]() mutable {
        handler(std::move(image), std::move(error));
      });
}

std::optional<std::vector<uint8_t>> SimScreenCapture::pngRepresentation(
    const CapturedImage& image) {
  state_.enter();
  joinOtherThreads();
  if (state_.desktop.screen.pngFails) return std::nullopt;
  return encoder_.encode(image);
}

}  // namespace quelt::sim
