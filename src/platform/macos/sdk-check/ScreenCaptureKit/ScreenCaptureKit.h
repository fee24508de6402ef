// Stand-in for the ScreenCaptureKit framework (macOS 12.3; SCScreenshotManager 14.0), for the
// compile-check only; never used on a Mac. Only the classes and members the macOS backend
// uses, written from Apple's public reference documentation.
#pragma once

#include <CoreGraphics/CoreGraphics.h>
#include <Foundation/Foundation.h>

// Declares the screen-capture types the macOS backend compiles against. Shareable content yields
// displays, windows and applications. A content filter is built from those, and a screenshot call
// takes the filter with a stream configuration and passes an image or an error to its completion
// handler. The declarations have no bodies, so they let the compiler check selectors, argument
// types and availability.
#define QUELT_SDK_SCK_AVAILABLE __attribute__((availability(macos, introduced = 12.3)))

// Pointers from here to the matching end marker count as nonnull unless marked otherwise, so the
// content, image and error parameters carry their own _Nullable.
NS_ASSUME_NONNULL_BEGIN

QUELT_SDK_SCK_AVAILABLE
@interface SCRunningApplication : NSObject
@end

QUELT_SDK_SCK_AVAILABLE
@interface SCWindow : NSObject
@end

QUELT_SDK_SCK_AVAILABLE
@interface SCDisplay : NSObject
@property(readonly) CGDirectDisplayID displayID;
@property(readonly) NSInteger width;   // points
@property(readonly) NSInteger height;  // points
@property(readonly) CGRect frame;
@end

QUELT_SDK_SCK_AVAILABLE
@interface SCShareableContent : NSObject
+ (void)getShareableContentExcludingDesktopWindows:(BOOL)excludeDesktopWindows
                               onScreenWindowsOnly:(BOOL)onScreenWindowsOnly
                                 completionHandler:
                                     (void (^)(SCShareableContent* _Nullable shareableContent,
                                               NSError* _Nullable error))completionHandler;
@property(readonly) NSArray<SCDisplay*>* displays;
@property(readonly) NSArray<SCWindow*>* windows;
// A filter's exclusion list is typed to take these, and its exceptions list the windows above.
@property(readonly) NSArray<SCRunningApplication*>* applications;
@end

QUELT_SDK_SCK_AVAILABLE
@interface SCContentFilter : NSObject
- (instancetype)initWithDisplay:(SCDisplay*)display
          excludingApplications:(NSArray<SCRunningApplication*>*)applications
               exceptingWindows:(NSArray<SCWindow*>*)exceptingWindows;
@end

QUELT_SDK_SCK_AVAILABLE
@interface SCStreamConfiguration : NSObject
@property(nonatomic, assign) size_t width;   // output pixels
// Pixels here, but points on SCDisplay: a 900-point-high display at scale 2 needs 1800 for full
// resolution.
@property(nonatomic, assign) size_t height;  // output pixels
@property(nonatomic, assign) BOOL showsCursor;
@end

__attribute__((availability(macos, introduced = 14.0)))
@interface SCScreenshotManager : NSObject
+ (void)captureImageWithFilter:(SCContentFilter*)contentFilter
                 configuration:(SCStreamConfiguration*)config
             completionHandler:(nullable void (^)(CGImageRef _Nullable image,
                                                  NSError* _Nullable error))completionHandler;
@end

NS_ASSUME_NONNULL_END
