# The macOS build: the accessibility backend, and quelt-desktop-control as the application
# bundle QueltDesktopControl.app. macOS grants Accessibility and Screen Recording to a signed
# bundle (the responsible application), so the helper is a bundle with an Info.plist, signed ad
# hoc after every link. Included from the top-level CMakeLists.txt, right after project(), when
# building for Apple; quelt_add_macos_backend() makes the targets once the libraries below the
# backend exist (cmake/libraries.cmake).
#
# Libraries: ICU, libpng, ISA-L and nlohmann-json from Homebrew, found by the top-level find_package
# calls through the prefixes added here; uuid is the system's (libSystem).

# Best given on the command line (-DCMAKE_OSX_DEPLOYMENT_TARGET=14.0), before any compiler is
# looked at; this is the fallback. SCScreenshotManager needs macOS 14, floating-point
# std::to_chars 13.3.
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  set(CMAKE_OSX_DEPLOYMENT_TARGET "14.0" CACHE STRING "Minimum macOS version" FORCE)
endif()

enable_language(OBJCXX)

# Homebrew keeps ICU out of its main prefix (keg-only), so name its prefix too.
find_program(QUELT_BREW brew PATHS /opt/homebrew/bin /usr/local/bin)
if(QUELT_BREW)
  foreach(formula icu4c libpng nlohmann-json)
    execute_process(COMMAND ${QUELT_BREW} --prefix ${formula}
      OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND IS_DIRECTORY "${prefix}")
      list(APPEND CMAKE_PREFIX_PATH "${prefix}")
    endif()
  endforeach()
endif()

set(QUELT_MACOS_BUNDLE_IDENTIFIER "com.quelt.desktop-control" CACHE STRING
  "CFBundleIdentifier of QueltDesktopControl.app")
set(QUELT_MACOS_SIGN_IDENTITY "-" CACHE STRING
  "codesign identity for the bundle; - signs ad hoc")

# The backend library and the bundle; called where the top-level file picks the backend.
function(quelt_add_macos_backend)
  quelt_add_library(quelt_macos platform/macos SOURCES
    src/platform/macos/ax_element.cpp
    src/platform/macos/cf_values.cpp
    src/platform/macos/mac_accessibility.cpp
    src/platform/macos/mac_backend.cpp
    src/platform/macos/mac_clock.cpp
    src/platform/macos/mac_events.cpp
    src/platform/macos/mac_host_info.mm
    src/platform/macos/mac_input_sources.cpp
    src/platform/macos/mac_processes.mm
    src/platform/macos/mac_screen_capture.mm
    src/platform/macos/mac_workspace.mm
    src/platform/macos/run_loop_line_source.cpp
    DEPENDS quelt_platform quelt_common quelt_posix quelt_macos_conversions
    LIBRARIES "-framework ApplicationServices" "-framework CoreGraphics"
      "-framework CoreFoundation" "-framework Carbon" "-framework AppKit" "-framework Foundation"
      "-framework ScreenCaptureKit")
  # ARC for the Objective-C++ sources; blocks are on by default for Apple targets.
  target_compile_options(quelt_macos PRIVATE $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
  set_target_properties(quelt_macos PROPERTIES OBJCXX_STANDARD 20 OBJCXX_STANDARD_REQUIRED ON)
  add_library(quelt_backend INTERFACE)
  target_link_libraries(quelt_backend INTERFACE quelt_macos)

  set(QUELT_MACOS_EXECUTABLE QueltDesktopControl)
  add_executable(quelt-desktop-control MACOSX_BUNDLE src/platform/macos/mac_main.cpp)
  target_link_libraries(quelt-desktop-control PRIVATE quelt_core quelt_backend quelt_posix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/macos/Info.plist.in
    ${CMAKE_CURRENT_BINARY_DIR}/QueltDesktopControl-Info.plist @ONLY)
  set_target_properties(quelt-desktop-control PROPERTIES
    OUTPUT_NAME ${QUELT_MACOS_EXECUTABLE}
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_BINARY_DIR}/QueltDesktopControl-Info.plist)
  # Ad hoc signing keeps one code identity for the bundle, so a grant in System Settings can
  # outlive a rebuild where macOS matches it by identifier rather than by the code's hash.
  add_custom_command(TARGET quelt-desktop-control POST_BUILD
    COMMAND codesign --force --sign ${QUELT_MACOS_SIGN_IDENTITY}
      --identifier ${QUELT_MACOS_BUNDLE_IDENTIFIER} $<TARGET_BUNDLE_DIR:quelt-desktop-control>
    VERBATIM)

  # Installed: the bundle under the prefix, and bin/quelt-desktop-control as a link into it, so
  # clients start it by its usual name while macOS sees the bundle as the responsible program.
  install(TARGETS quelt-desktop-control BUNDLE DESTINATION .)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK
      \"../QueltDesktopControl.app/Contents/MacOS/${QUELT_MACOS_EXECUTABLE}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quelt-desktop-control\" SYMBOLIC)
  ")
endfunction()
