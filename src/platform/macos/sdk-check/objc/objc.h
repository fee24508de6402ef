// Stand-in for the Objective-C runtime's basic declarations (libobjc), for the compile-check
// only; never used on a Mac. id, Class and SEL are built into the compiler.
#pragma once

// BOOL is bool where the compiler says so (arm64) and signed char elsewhere (x86_64).
#if defined(__OBJC_BOOL_IS_BOOL) && __OBJC_BOOL_IS_BOOL
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif
#define YES __objc_yes
#define NO __objc_no
#if defined(__cplusplus)
#define nil nullptr
#else
#define nil ((void*)0)
#endif
