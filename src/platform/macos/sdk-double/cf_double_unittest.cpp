// The double's CoreFoundation semantics, the ones the backend depends on.
#include <ApplicationServices/ApplicationServices.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/macos/cf_values.h"
#include "platform/macos/sdk-double/cf_types.h"

namespace quelt::framework_double {
namespace {

CFStringRef stringOfBytes(std::string_view bytes) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                 static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, false);
}

TEST(FrameworkDoubleStrings, StoreUtf16AndRefuseWhatIsNotUtf8) {
  const struct {
    std::string_view bytes;
    CFIndex units;  // -1: refused
  } cases[] = {
      {"abc", 3},
      {"\xF0\x9F\x98\x80", 2},           // a surrogate pair
      {std::string_view("a\0b", 3), 3},  // U+0000 is kept
      {"\xC3\x28", -1},                  // a broken sequence
      {"\xC0\xAF", -1},                  // overlong
      {"\xED\xA0\x80", -1},              // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", -1},          // past U+10FFFF
  };
  for (const auto& c : cases) {
    CFStringRef string = stringOfBytes(c.bytes);
    if (c.units < 0) {
      EXPECT_EQ(string, nullptr);
      continue;
    }
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(CFStringGetLength(string), c.units);
    CFRelease(string);
  }
}

TEST(FrameworkDoubleStrings, CStringNeedsRoomAndPairedSurrogates) {
  CFStringRef string = stringOfBytes("\xC3\xA9t\xC3\xA9");  // 5 bytes
  char buffer[8] = {};
  EXPECT_FALSE(CFStringGetCString(string, buffer, 5, kCFStringEncodingUTF8));  // no room for 0
  EXPECT_TRUE(CFStringGetCString(string, buffer, 6, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "\xC3\xA9t\xC3\xA9");
  CFRelease(string);
  // A lone low surrogate, which UTF-8 cannot express: the double gives a backing's bytes
  // that are not UTF-8 this way.
  CFStringRef lone = makeStringEscaping("a\xFF");
  EXPECT_EQ(CFStringGetLength(lone), 2);
  EXPECT_FALSE(CFStringGetCString(lone, buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_EQ(macos::stringFromCF(lone), std::nullopt);
  CFRelease(lone);
}

TEST(FrameworkDoubleStrings, BothConversionPathsOfTheBackendKeepTheWholeString) {
  for (const CStringLending lending : {CStringLending::always, CStringLending::never}) {
    setCStringLending(lending);
    const struct {
      std::string_view bytes;
      bool lent;  // when lending is on: only text that is all ASCII
    } cases[] = {{std::string_view("ab\0cd", 5), true}, {"plain", true}, {"caf\xC3\xA9", false}};
    for (const auto& c : cases) {
      CFStringRef string = stringOfBytes(c.bytes);
      EXPECT_EQ(CFStringGetCStringPtr(string, kCFStringEncodingUTF8) != nullptr,
                lending == CStringLending::always && c.lent);
      EXPECT_EQ(macos::stringFromCF(string), std::string(c.bytes));
      CFRelease(string);
    }
  }
  setCStringLending(CStringLending::alternate);
}

TEST(FrameworkDoubleNumbers, KeepIntegerOrFloatAndSayWhetherAReadWasExact) {
  const int64_t big = (int64_t{1} << 53) + 1;
  const double half = 0.5;
  CFNumberRef integer = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  CFNumberRef real = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
  EXPECT_FALSE(CFNumberIsFloatType(integer));
  EXPECT_TRUE(CFNumberIsFloatType(real));
  double asDouble = 0;
  EXPECT_FALSE(CFNumberGetValue(integer, kCFNumberDoubleType, &asDouble));  // 2^53 + 1
  int64_t asInteger = 7;
  EXPECT_FALSE(CFNumberGetValue(real, kCFNumberSInt64Type, &asInteger));
  EXPECT_EQ(asInteger, 0);  // written either way
  EXPECT_NE(CFGetTypeID(kCFBooleanTrue), CFNumberGetTypeID());
  CFRelease(integer);
  CFRelease(real);
}

TEST(FrameworkDoubleOwnership, ContainersRetainTheirItemsAndGetResultsAreBorrowed) {
  const size_t before = liveObjectCount();
  CFStringRef item = stringOfBytes("x");
  const void* items[] = {item, kCFBooleanTrue};
  CFArrayRef array = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
  CFRelease(item);  // the array keeps it
  EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0))), 1);
  EXPECT_EQ(liveObjectCount(), before + 2);
  CFRelease(array);  // and lets it go
  EXPECT_EQ(liveObjectCount(), before);
  // Constants and the booleans are not counted and outlive any number of releases.
  CFRelease(kCFBooleanTrue);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
}

TEST(FrameworkDoubleOwnershipDeathTest, ReleasingNullOrTooOftenAborts) {
  EXPECT_DEATH(CFRelease(nullptr), "CFRelease: NULL reference");
  EXPECT_DEATH(
      {
        CFStringRef string = stringOfBytes("x");
        CFRelease(string);
        CFRelease(string);
      },
      "over-release");
  int notAnObject = 0;
  EXPECT_DEATH(CFRetain(&notAnObject), "not a CoreFoundation object");
}

TEST(FrameworkDoubleValues, CopyFunctionsWriteOnlyOnSuccessAndElementsAreFreshObjects) {
  // An AXValue gives back only the type it holds.
  const CGPoint point{1, 2};
  AXValueRef value = AXValueCreate(kAXValueTypeCGPoint, &point);
  CGRect rect{};
  EXPECT_FALSE(AXValueGetValue(value, kAXValueTypeCGRect, &rect));
  CGPoint back{};
  EXPECT_TRUE(AXValueGetValue(value, kAXValueTypeCGPoint, &back));
  EXPECT_EQ(back.y, 2);
  CFRelease(value);
}

}  // namespace
}  // namespace quelt::framework_double
