/*
 * Exercises the simulated desktop's screen capture through its handlers: delivery on other
 * threads, scripted failures, a request made from inside a handler, and pictures taken from PNG
 * files. The request helpers pass a handler that fills a Delivery, then block on it, so a test
 * reads the results as if the call were synchronous. The picture tests write their files into the
 * test directory first, load a desktop that names them, and remove them at the end.
 */
#include "platform/sim/sim_capture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/common/png_encoder.h"
#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

// What one capture request delivered, and on which thread.
struct Delivery {
  // Guards the fields below while a handler thread writes them; tests read them without it only
  // after wait has returned.
  std::mutex mutex;
  std::condition_variable done;
  int calls = 0;
  std::thread::id thread;
  std::optional<ShareableContent> content;
  std::shared_ptr<const CapturedImage> image;
  std::optional<CaptureError> error;

  // The count is the condition, so a handler that finished before this call is not missed. Blocks
  // for as long as no handler runs.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return calls > 0; });
  }
  // Raises calls last and under the mutex, so a woken waiter finds the results and the thread id
  // in place.
  template <class F>
  void deliver(F fill) {
    std::lock_guard<std::mutex> lock(mutex);
    fill();
    thread = std::this_thread::get_id();
    ++calls;
    done.notify_all();
  }
};

// The handler keeps a reference to d, so d must outlive it. Use a fresh Delivery for each request:
// with calls already above 0, wait would return at once.
void requestContent(ScreenCapture& capture, Delivery& d) {
  capture.getShareableContent([&d](auto content, auto error) {
    d.deliver([&] {
      d.content = std::move(content);
      d.error = std::move(error);
    });
  });
  d.wait();
}

void requestImage(ScreenCapture& capture, const CaptureDisplay& display, Delivery& d) {
  // Asks for the display's own size, since captureImage falls back to the pattern when a picture's
  // size differs from the request.
  capture.captureImage(display, display.width, display.height, false, [&d](auto image, auto error) {
    d.deliver([&] {
      d.image = std::move(image);
      d.error = std::move(error);
    });
  });
  d.wait();
}

TEST(SimScreenCapture, HandlersRunOnceOnAnotherThread) {
  auto desktop = SimDesktop::fromText(R"({"screen": {"mainDisplayID": 2, "displays": [
    {"displayID": 1, "width": 4, "height": 3}, {"displayID": 2, "width": 8, "height": 5}]}})");
  Platform& p = desktop->platform();
  EXPECT_EQ(p.display.mainDisplayID(), 2u);
  Delivery content;
  requestContent(p.screenCapture, content);
  EXPECT_NE(content.thread, std::this_thread::get_id());
  ASSERT_TRUE(content.content);
  ASSERT_EQ(content.content->displays.size(), 2u);
  EXPECT_FALSE(content.error);

  Delivery image;
  // This request first joins the content handler's thread, then starts its own.
  requestImage(p.screenCapture, content.content->displays[1], image);
  EXPECT_NE(image.thread, std::this_thread::get_id());
  ASSERT_TRUE(image.image);
  EXPECT_EQ(image.image->width, 8);
  EXPECT_EQ(image.image->height, 5);
  EXPECT_EQ(image.image->rgba.size(), 8u * 5 * 4);
  EXPECT_EQ(image.image->rgba, sim::capturePattern(8, 5).rgba);  // deterministic
  desktop.reset();                                               // joins the handler threads
  // Counted only after the join, when no handler can still be running, so a second call would show
  // here.
  EXPECT_EQ(content.calls, 1);
  EXPECT_EQ(image.calls, 1);
}

TEST(SimScreenCapture, DeliversTheScriptedFailures) {
  auto errors = SimDesktop::fromText(
      R"({"screen": {"contentError": "The user declined TCCs", "imageError": "stream failed"}})");
  Delivery content, image;
  requestContent(errors->platform().screenCapture, content);
  EXPECT_FALSE(content.content);
  EXPECT_EQ(content.error->localizedDescription, "The user declined TCCs");
  // The desktop lists no display 1, which does not matter: a scripted error is chosen before any
  // picture is looked up.
  requestImage(errors->platform().screenCapture, {1, 2, 2}, image);
  EXPECT_FALSE(image.image);
  EXPECT_EQ(image.error->localizedDescription, "stream failed");

  // With neither an error nor a result scripted, the handlers still run, with both arguments
  // empty.
  auto nothing =
      SimDesktop::fromText(R"({"screen": {"noContent": true, "noImage": true, "pngFails": true}})");
  Delivery none, noImage;
  requestContent(nothing->platform().screenCapture, none);
  EXPECT_FALSE(none.content);
  EXPECT_FALSE(none.error);
  requestImage(nothing->platform().screenCapture, {1, 2, 2}, noImage);
  EXPECT_FALSE(noImage.image);
  EXPECT_FALSE(noImage.error);
  EXPECT_FALSE(nothing->platform().screenCapture.pngRepresentation(sim::capturePattern(2, 2)));
}

TEST(SimScreenCapture, ContentHandlerMayAskForTheImageFromItsOwnThread) {
  auto desktop = SimDesktop::fromText(R"({"display": {"width": 6, "height": 4}})");
  ScreenCapture& capture = desktop->platform().screenCapture;
  Delivery image;
  capture.getShareableContent([&](auto content, auto) {
    // Runs on the content handler's thread, which is itself in the list of threads to join.
    // joinOtherThreads has to leave it out, as a thread cannot join itself.
    capture.captureImage(content->displays.at(0), 6, 4, false, [&image](auto img, auto error) {
      image.deliver([&] {
        image.image = std::move(img);
        image.error = std::move(error);
      });
    });
  });
  image.wait();
  ASSERT_TRUE(image.image);
  EXPECT_EQ(image.image->width, 6);
}

// A picture of w x h pixels, written as a PNG file in the test's own directory; returns its
// file name, relative to that directory.
std::string writePicture(const std::string& name, int width, int height) {
  CapturedImage picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  // Varies every channel, alpha included, so the picture cannot pass for the pattern: byte 3, the
  // first alpha, is 21 here and 255 there. Larger values wrap, as byte 40 does from 283 to 27.
  for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = uint8_t(i * 7 + i / 13);
  const std::vector<uint8_t> png = *encodePng(picture);
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // name is returned. Binary mode keeps the bytes from being translated.
  std::ofstream(testing::TempDir() + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return name;
}

// The test name and process id keep parallel runs from sharing a file. Call it only inside a
// running test, as there is no current test info elsewhere.
std::string uniqueName(const std::string& stem) {
  return stem + "_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         std::to_string(getpid()) + ".png";
}

TEST(SimScreenCapture, ADisplayWithAPictureIsCapturedAsThatPicture) {
  const std::string file = writePicture(uniqueName("picture"), 9, 5);
  // Only display 2 names a picture, so one desktop covers both the picture and the fallback to the
  // pattern.
  auto desktop = SimDesktop::fromText(R"({"screen": {"mainDisplayID": 2, "displays": [
    {"displayID": 1, "width": 4, "height": 3},
    {"displayID": 2, "width": 9, "height": 5, "image": ")" +
                                          file + R"("}]}})",
                                      testing::TempDir());
  ScreenCapture& capture = desktop->platform().screenCapture;
  Delivery shown, pattern;
  requestImage(capture, {2, 9, 5}, shown);
  requestImage(capture, {1, 4, 3}, pattern);
  ASSERT_TRUE(shown.image);
  std::string problem;
  // Decoded from the same file at the display's size, so both sides of the comparison are RGBA
  // bytes.
  auto expected = sim::readPngPicture(testing::TempDir() + file, 9, 5, problem);
  ASSERT_TRUE(expected) << problem;
  EXPECT_EQ(shown.image->rgba, expected->rgba);
  ASSERT_TRUE(pattern.image);
  EXPECT_EQ(pattern.image->rgba, sim::capturePattern(4, 3).rgba);
  std::remove((testing::TempDir() + file).c_str());
}

TEST(SimScreenCapture, APictureThatIsNotTheDisplaysSizeOrNoPngIsRefused) {
  const std::string file = writePicture(uniqueName("small"), 8, 5);
  const std::string text = uniqueName("text");
  std::ofstream(testing::TempDir() + text) << "not a picture";
  // In turn: a valid PNG of 8x5 for a 9x5 display, a file that is no PNG, and a file that does not
  // exist.
  for (const std::string& image : {file, text, std::string("missing.png")}) {
    try {
      SimDesktop::fromText(R"({"screen": {"displays": [{"displayID": 1, "width": 8, "height": 5},
        {"displayID": 2, "width": 9, "height": 5, "image": ")" +
                               image + R"("}]}})",
                           testing::TempDir());
      // Reached only when loading succeeds. It does not end the test, so the other names are still
      // tried and the files removed.
      ADD_FAILURE() << image << " was taken";
    } catch (const DesktopFileError& e) {
      EXPECT_EQ(e.path(), "screen.displays[1].image") << e.what();
      EXPECT_NE(std::string(e.what()).find(image), std::string::npos) << e.what();
    }
  }
  // An image that is a number instead of a file name breaks the format too.
  EXPECT_THROW(SimDesktop::fromText(R"({"screen": {"displays": [
    {"displayID": 1, "width": 8, "height": 5, "image": 3}]}})"),
               DesktopFileError);
  std::remove((testing::TempDir() + file).c_str());
  std::remove((testing::TempDir() + text).c_str());
}

}  // namespace
}  // namespace quelt
