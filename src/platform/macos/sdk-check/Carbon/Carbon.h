// Stand-in for the Carbon umbrella framework, of which the backend uses only the Text Input
// Source services of HIToolbox; for the compile-check only, never used on a Mac. Written from
// Apple's public documentation.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

QUELT_SDK_EXTERN_C_BEGIN

typedef struct __TISInputSource* TISInputSourceRef;

extern const CFStringRef kTISPropertyInputSourceCategory;
extern const CFStringRef kTISPropertyInputSourceType;
extern const CFStringRef kTISPropertyInputSourceIsASCIICapable;
extern const CFStringRef kTISPropertyInputSourceIsEnabled;
extern const CFStringRef kTISPropertyInputSourceIsSelectCapable;
extern const CFStringRef kTISPropertyInputSourceID;
extern const CFStringRef kTISCategoryKeyboardInputSource;
extern const CFStringRef kTISTypeKeyboardLayout;
extern const CFStringRef kTISTypeKeyboardInputMode;

CF_IMPLICIT_BRIDGING_ENABLED

CFTypeID TISInputSourceGetTypeID(void);
CFArrayRef TISCreateInputSourceList(CFDictionaryRef properties, Boolean includeAllInstalled);
// A borrowed pointer to a CoreFoundation value; the caller casts it to the property's type.
void* TISGetInputSourceProperty(TISInputSourceRef inputSource, CFStringRef propertyKey);
OSStatus TISSelectInputSource(TISInputSourceRef inputSource);

CF_IMPLICIT_BRIDGING_DISABLED

QUELT_SDK_EXTERN_C_END
