// Stand-in for the Foundation framework (Foundation.framework), for the compile-check only;
// never used on a Mac. Only the classes, members and helpers the macOS backend uses, written
// from Apple's public reference documentation.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <dispatch/dispatch.h>
#include <objc/NSObject.h>

typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef NSUInteger NSStringEncoding;
#define NS_ENUM(_type, _name) CF_ENUM(_type, _name)
#define NS_OPTIONS(_type, _name) CF_OPTIONS(_type, _name)
enum { NSUTF8StringEncoding = 4 };

NS_ASSUME_NONNULL_BEGIN

@class NSData, NSError, NSURL;

@interface NSString : NSObject
+ (nullable instancetype)stringWithUTF8String:(const char*)nullTerminatedCString;
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
@property(nullable, readonly) const char* UTF8String NS_RETURNS_INNER_POINTER;
@property(readonly) NSUInteger length;
@property(readonly, copy) NSString* stringByResolvingSymlinksInPath;
@property(readonly, copy) NSString* stringByDeletingLastPathComponent;
@end

@interface NSMutableString : NSString
@end

typedef struct {
  unsigned long state;
  id __unsafe_unretained _Nullable* _Nullable itemsPtr;
  unsigned long* _Nullable mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nullable])objects
                           count:(NSUInteger)cnt;
- (ObjectType)objectAtIndex:(NSUInteger)index;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)idx;
@property(readonly) NSUInteger count;
@end

@interface NSMutableArray<ObjectType> : NSArray <ObjectType>
- (void)addObject:(ObjectType)anObject;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
+ (instancetype)dictionaryWithObjects:(const ObjectType _Nonnull[_Nullable])objects
                              forKeys:(const KeyType _Nonnull[_Nullable])keys
                                count:(NSUInteger)cnt;
@property(readonly) NSUInteger count;
@end

@interface NSMutableDictionary<KeyType, ObjectType> : NSDictionary <KeyType, ObjectType>
@end

@interface NSNumber : NSObject
+ (NSNumber*)numberWithBool:(BOOL)value;
@end

@interface NSData : NSObject
@property(readonly) const void* bytes NS_RETURNS_INNER_POINTER;
@property(readonly) NSUInteger length;
@end

@interface NSError : NSObject
@property(readonly, copy) NSString* localizedDescription;
@end

@interface NSURL : NSObject
+ (NSURL*)fileURLWithPath:(NSString*)path;
@end

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (BOOL)fileExistsAtPath:(NSString*)path;
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(nullable, readonly, copy) NSString* bundleIdentifier;
@property(nullable, readonly, copy) NSString* executablePath;
+ (nullable instancetype)bundleWithPath:(NSString*)path;
@end

@interface NSFileHandle : NSObject
@property(class, readonly, strong) NSFileHandle* fileHandleWithNullDevice;
- (NSData*)readDataToEndOfFile;
// Answers nil with the error instead of raising an exception when the read fails.
- (nullable NSData*)readDataToEndOfFileAndReturnError:(out NSError* _Nullable* _Nullable)error
    __attribute__((availability(macos, introduced = 10.15)));
@end

@interface NSPipe : NSObject
+ (NSPipe*)pipe;
@property(readonly, strong) NSFileHandle* fileHandleForReading;
@end

typedef NS_ENUM(NSInteger, NSTaskTerminationReason) {
  NSTaskTerminationReasonExit = 1,
  NSTaskTerminationReasonUncaughtSignal = 2
};

@interface NSTask : NSObject
@property(nullable, copy) NSURL* executableURL
    __attribute__((availability(macos, introduced=10.13)));
@property(nullable, copy) NSArray<NSString*>* arguments;
@property(nullable, strong) id standardOutput;
@property(nullable, strong) id standardError;
- (BOOL)launchAndReturnError:(out NSError* _Nullable* _Nullable)error
    __attribute__((availability(macos, introduced = 10.13)));
@property(readonly, getter=isRunning) BOOL running;
@property(readonly) int processIdentifier;
@property(readonly) int terminationStatus;
@property(readonly) NSTaskTerminationReason terminationReason;
- (void)terminate;
- (void)waitUntilExit;
@end

NS_ASSUME_NONNULL_END

// The bridging helpers are inline functions in Foundation: ownership moves with the value.
static inline CFTypeRef _Nullable CFBridgingRetain(id _Nullable X) CF_RETURNS_RETAINED {
  return (__bridge_retained CFTypeRef)X;
}
static inline id _Nullable CFBridgingRelease(CFTypeRef _Nullable CF_CONSUMED X) {
  return (__bridge_transfer id)X;
}
