#!/usr/bin/env bash
# Compiles every macOS backend source on a machine without the Apple SDK, against the
# stand-in declarations beside this script, for a macOS 14 target with clang: Objective-C++
# with ARC and blocks for .mm files (for x86_64 and arm64), .cpp files as C++ and once more as
# Objective-C++, every warning an error; then clang's static analyzer with its CoreFoundation
# and Cocoa checkers, failing on any report. It first proves that the check refuses what it
# must (self-test), so a toolchain that silently accepts everything cannot pass it.
# Usage: compile_check.sh [clang++]   (exit 77 when no usable clang is found)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
clang=${1:-$(command -v clang++-14 || command -v clang++ || true)}
if [[ -z "$clang" ]] || ! "$clang" --version 2>/dev/null | grep -q clang; then
  echo "compile_check: no clang++ found" >&2
  exit 77
fi

resource=$("$clang" -print-resource-dir)
gcc_version=$(ls /usr/include/c++ 2>/dev/null | sort -V | tail -n 1)
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
if [[ -z "$gcc_version" ]]; then
  echo "compile_check: no C++ standard library headers in /usr/include/c++" >&2
  exit 77
fi

# x86_64 macOS: LP64 like arm64, and the host's C library headers fit it. The Darwin target
# is what makes CFSTR, @available and the availability attributes behave as on a Mac. The
# host's C and C++ headers stand in for the SDK's libc and libc++: clang's Darwin defines
# that clash with glibc are undone, and glibc is asked for its full interface.
target=(-target x86_64-apple-macos14.0 -mmacosx-version-min=14.0)
includes=(-nostdinc -nostdinc++
  -isystem "$here"
  -isystem "$resource/include"
  -isystem "/usr/include/c++/$gcc_version"
  -isystem "/usr/include/$multiarch/c++/$gcc_version"
  -isystem "/usr/include/$multiarch"
  -isystem /usr/include
  -I "$src")
hostfix=(-U__nonnull -U__nullable -U__null_unspecified -D_GNU_SOURCE)
warnings=(-Wall -Wextra -Werror -Wunguarded-availability -Wunguarded-availability-new
  -Wobjc-missing-property-synthesis -Wno-unused-command-line-argument)
objcxx=(-x objective-c++ -fobjc-arc -fblocks -fobjc-runtime=macosx-14.0)
# arm64 once more for the Objective-C++ files, where BOOL is bool: the x86_64 host headers are
# reused, told they are on x86_64 for their word size, with the one x86 builtin libstdc++ calls
# stubbed out. Only for the syntax check; the analyzer runs on x86_64.
arm64=(-target arm64-apple-macos14.0 -mmacosx-version-min=14.0 -D__x86_64__=1
  "-D__builtin_ia32_pause()=((void)0)")
cxx=(-x c++ -fblocks)
common=(-std=c++20 "${target[@]}" "${hostfix[@]}" "${includes[@]}" "${warnings[@]}")
common_arm64=(-std=c++20 "${arm64[@]}" "${hostfix[@]}" "${includes[@]}" "${warnings[@]}")
analyzer=(--analyze -Xclang -analyzer-werror
  -Xclang -analyzer-checker=osx.coreFoundation,osx.cocoa,osx.API,osx.NumberObjectConversion,osx.ObjCProperty
  -Xclang -analyzer-output=text -o /dev/null)

failed=0
check() {  # check <what> <command...>
  local what=$1
  shift
  if ! out=$("$@" 2>&1); then
    echo "FAIL $what"
    echo "$out"
    failed=1
  elif [[ -n "$out" ]]; then
    echo "FAIL $what (diagnostics)"
    echo "$out"
    failed=1
  else
    echo "ok   $what"
  fi
}
refuse() {  # refuse <what> <expected diagnostic> <command...>: must fail, and for that reason
  local what=$1 expected=$2
  shift 2
  if out=$("$@" 2>&1); then
    echo "FAIL self-test: $what was accepted"
    failed=1
  elif ! grep -q -- "$expected" <<<"$out"; then
    echo "FAIL self-test: $what was refused, but not with \"$expected\""
    echo "$out"
    failed=1
  else
    echo "ok   self-test refuses $what"
  fi
}

selftest=$here/selftest
syntax=("$clang" -fsyntax-only "${common[@]}" "${objcxx[@]}")
analyze=("$clang" "${analyzer[@]}" "${common[@]}" "${cxx[@]}")
refuse "an unbridged cast" "requires a bridged cast" "${syntax[@]}" "$selftest/unbridged_cast.mm"
refuse "dispatch_release under ARC" "not available in automatic reference counting mode" \
  "${syntax[@]}" "$selftest/dispatch_release.mm"
refuse "an unguarded macOS 15 call" "only available on macOS 15.0 or newer" \
  "${syntax[@]}" "$selftest/unguarded_availability.mm"
refuse "a block writing a capture without __block" "missing __block type specifier" \
  "${syntax[@]}" "$selftest/block_capture.mm"
refuse "an integer where the SDK takes an enumeration" "no matching function" \
  "$clang" -fsyntax-only "${common[@]}" "${cxx[@]}" "$selftest/integer_for_enum.cpp"
refuse "a leaked Create result" "Potential leak" "${analyze[@]}" "$selftest/leak.cpp"
refuse "a released Get result" "Incorrect decrement" "${analyze[@]}" "$selftest/over_release.cpp"
refuse "a Create result retained by CFRef" "Potential leak" \
  "${analyze[@]}" "$selftest/owned_retained.cpp"
refuse "a Get result adopted by CFRef" "Incorrect decrement" \
  "${analyze[@]}" "$selftest/borrowed_adopted.cpp"

mapfile -t sources < <(cd "$src" && ls platform/macos/*.mm platform/macos/*.cpp platform/macos/conversions/*.cpp |
  grep -v '_test\.cpp$' | sort)
for source in "${sources[@]}"; do
  file=$src/$source
  if [[ $source == *.mm ]]; then
    check "$source" "$clang" -fsyntax-only "${common[@]}" "${objcxx[@]}" "$file"
    check "$source (arm64)" "$clang" -fsyntax-only "${common_arm64[@]}" "${objcxx[@]}" "$file"
    check "$source (analyzer)" "$clang" "${analyzer[@]}" "${common[@]}" "${objcxx[@]}" "$file"
  else
    check "$source" "$clang" -fsyntax-only "${common[@]}" "${cxx[@]}" "$file"
    check "$source (as Objective-C++)" "$clang" -fsyntax-only "${common[@]}" "${objcxx[@]}" "$file"
    check "$source (analyzer)" "$clang" "${analyzer[@]}" "${common[@]}" "${cxx[@]}" "$file"
  fi
done
exit $failed
