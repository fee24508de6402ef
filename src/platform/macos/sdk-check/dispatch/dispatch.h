// Stand-in for libdispatch (part of libSystem), for the compile-check only; never used on a
// Mac. As in the SDK, compiled as Objective-C with ARC the dispatch types are Objective-C
// objects that ARC retains and releases (and dispatch_release is refused); elsewhere they are
// opaque pointers whose creation must be balanced by dispatch_release.
#pragma once

#include <stdint.h>

#if defined(__OBJC__) && __has_feature(objc_arc)
#define QUELT_SDK_OS_OBJECT_USE_OBJC 1
#else
#define QUELT_SDK_OS_OBJECT_USE_OBJC 0
#endif

#if QUELT_SDK_OS_OBJECT_USE_OBJC
#include <objc/NSObject.h>
@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_queue_global <OS_dispatch_queue>
@end
@protocol OS_dispatch_semaphore <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_object>* dispatch_object_t;
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_queue_global>* dispatch_queue_global_t;
typedef NSObject<OS_dispatch_semaphore>* dispatch_semaphore_t;
#define QUELT_SDK_DISPATCH_RETURNS_RETAINED __attribute__((__ns_returns_retained__))
#define QUELT_SDK_DISPATCH_RELEASE_UNAVAILABLE \
  __attribute__((unavailable("not available in automatic reference counting mode")))
#else
typedef struct dispatch_object_s* dispatch_object_t;
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef struct dispatch_queue_global_s* dispatch_queue_global_t;
typedef struct dispatch_semaphore_s* dispatch_semaphore_t;
#define QUELT_SDK_DISPATCH_RETURNS_RETAINED
#define QUELT_SDK_DISPATCH_RELEASE_UNAVAILABLE
#endif

#if defined(__cplusplus)
extern "C" {
#endif

typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)
#define NSEC_PER_SEC 1000000000ull
#define NSEC_PER_MSEC 1000000ull

typedef void (^dispatch_block_t)(void);
typedef unsigned long dispatch_block_flags_t;

enum { QOS_CLASS_DEFAULT = 0x15 };

dispatch_semaphore_t dispatch_semaphore_create(intptr_t value) QUELT_SDK_DISPATCH_RETURNS_RETAINED;
intptr_t dispatch_semaphore_wait(dispatch_semaphore_t dsema, dispatch_time_t timeout);
intptr_t dispatch_semaphore_signal(dispatch_semaphore_t dsema);
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
dispatch_queue_global_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags);
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
// A block that dispatch_block_cancel can stop from running (macOS 10.10).
dispatch_block_t dispatch_block_create(dispatch_block_flags_t flags,
                                       dispatch_block_t block) QUELT_SDK_DISPATCH_RETURNS_RETAINED
    __attribute__((availability(macos, introduced = 10.10)));
void dispatch_block_cancel(dispatch_block_t block)
    __attribute__((availability(macos, introduced = 10.10)));
void dispatch_retain(dispatch_object_t object) QUELT_SDK_DISPATCH_RELEASE_UNAVAILABLE;
void dispatch_release(dispatch_object_t object) QUELT_SDK_DISPATCH_RELEASE_UNAVAILABLE;

#if defined(__cplusplus)
}
#endif
