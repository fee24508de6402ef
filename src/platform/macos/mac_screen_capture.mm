#include "platform/macos/mac_screen_capture.h"

#include <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>
#include <ScreenCaptureKit/ScreenCaptureKit.h>

#include "platform/macos/cf_ref.h"
#include "platform/macos/cf_values.h"

namespace quelt::macos {

struct MacScreenCapture::Displays {
  NSArray<SCDisplay*>* list = nil;
};

namespace {

constexpr size_t kBytesPerPixel = 4;
// 8-bit pixels in memory order R, G, B, A (what this backend captures), and B, G, R and an
// unused byte (the other layout an image of ours may have).
constexpr uint32_t kRgbaBitmapInfo = static_cast<uint32_t>(kCGImageAlphaPremultipliedLast) |
                                     static_cast<uint32_t>(kCGBitmapByteOrder32Big);
constexpr uint32_t kBgrxBitmapInfo = static_cast<uint32_t>(kCGImageAlphaNoneSkipFirst) |
                                     static_cast<uint32_t>(kCGBitmapByteOrder32Little);

std::optional<CaptureError> captureError(NSError* error) {
  if (error == nil) return std::nullopt;
  return CaptureError{stringFromCF((__bridge CFStringRef)error.localizedDescription).value_or("")};
}

// The image's pixels drawn into our RGBA layout. The screen has no transparency, so the
// premultiplied form is the plain one.
std::shared_ptr<const CapturedImage> rgbaImage(CGImageRef image) {
  if (image == nullptr) return nullptr;
  auto captured = std::make_shared<CapturedImage>();
  const size_t width = CGImageGetWidth(image);
  const size_t height = CGImageGetHeight(image);
  captured->width = static_cast<int>(width);
  captured->height = static_cast<int>(height);
  captured->layout = PixelLayout::rgba;
  captured->rgba.resize(width * height * kBytesPerPixel);
  CFRef<CGColorSpaceRef> space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
  if (!space) return nullptr;
  CFRef<CGContextRef> context = CFRef<CGContextRef>::adopt(
      CGBitmapContextCreate(captured->rgba.data(), width, height, 8, width * kBytesPerPixel,
                            space.get(), kRgbaBitmapInfo));
  if (!context) return nullptr;
  CGContextDrawImage(context.get(),
                     CGRect{{0, 0}, {static_cast<CGFloat>(width), static_cast<CGFloat>(height)}},
                     image);
  return captured;
}

}  // namespace

void MacScreenCapture::getShareableContent(ContentHandler handler) {
  @autoreleasepool {
    [SCShareableContent
        getShareableContentExcludingDesktopWindows:NO
                               onScreenWindowsOnly:YES
                                 completionHandler:^(SCShareableContent* content, NSError* error) {
                                   if (error != nil || content == nil) {
                                     handler(std::nullopt, captureError(error));
                                     return;
                                   }
                                   auto displays = std::make_shared<Displays>();
                                   displays->list = content.displays;
                                   displays_ = displays;
                                   ShareableContent shareable;
                                   for (SCDisplay* display in content.displays) {
                                     shareable.displays.push_back(
                                         {display.displayID, static_cast<int>(display.width),
                                          static_cast<int>(display.height)});
                                   }
                                   handler(std::move(shareable), std::nullopt);
                                 }];
  }
}

void MacScreenCapture::captureImage(const CaptureDisplay& display, int width, int height,
                                    bool showsCursor, ImageHandler handler) {
  std::shared_ptr<Displays> displays = std::move(displays_);
  SCDisplay* chosen = nil;
  if (displays) {
    for (SCDisplay* candidate in displays->list) {
      if (candidate.displayID == display.displayID) {
        chosen = candidate;
        break;
      }
    }
  }
  if (chosen == nil || width <= 0 || height <= 0) {
    handler(nullptr, std::nullopt);  // nothing to capture: no image and no error
    return;
  }
  // A pool of its own: this runs on whatever thread delivered the content.
  @autoreleasepool {
    SCContentFilter* filter = [[SCContentFilter alloc] initWithDisplay:chosen
                                                 excludingApplications:@[]
                                                      exceptingWindows:@[]];
    SCStreamConfiguration* configuration = [[SCStreamConfiguration alloc] init];
    configuration.width = static_cast<size_t>(width);
    configuration.height = static_cast<size_t>(height);
    configuration.showsCursor = showsCursor ? YES : NO;
    // The image is the service's, valid during the handler: its pixels are copied out there.
    [SCScreenshotManager captureImageWithFilter:filter
                                  configuration:configuration
                              completionHandler:^(CGImageRef image, NSError* error) {
                                handler(rgbaImage(image), captureError(error));
                              }];
  }
}

std::optional<std::vector<uint8_t>> MacScreenCapture::pngRepresentation(
    const CapturedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * kBytesPerPixel) {
    return std::nullopt;
  }
  @autoreleasepool {
    CFRef<CFDataRef> pixels = CFRef<CFDataRef>::adopt(CFDataCreate(
        kCFAllocatorDefault, image.rgba.data(), static_cast<CFIndex>(image.rgba.size())));
    if (!pixels) return std::nullopt;
    CFRef<CGDataProviderRef> provider =
        CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithCFData(pixels.get()));
    CFRef<CGColorSpaceRef> space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    if (!provider || !space) return std::nullopt;
    const auto width = static_cast<size_t>(image.width);
    const auto height = static_cast<size_t>(image.height);
    CFRef<CGImageRef> picture = CFRef<CGImageRef>::adopt(
        CGImageCreate(width, height, 8, 32, width * kBytesPerPixel, space.get(),
                      image.layout == PixelLayout::bgrx ? kBgrxBitmapInfo : kRgbaBitmapInfo,
                      provider.get(), nullptr, false, kCGRenderingIntentDefault));
    if (!picture) return std::nullopt;
    NSBitmapImageRep* bitmap = [[NSBitmapImageRep alloc] initWithCGImage:picture.get()];
    NSData* png = [bitmap representationUsingType:NSBitmapImageFileTypePNG properties:@{}];
    if (png == nil) return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(png.bytes);
    return std::vector<uint8_t>(bytes, bytes + png.length);
  }
}

}  // namespace quelt::macos
