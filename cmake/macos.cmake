# The macOS build: the accessibility backend, and quelt-desktop-control as the application
# bundle QueltDesktopControl.app. macOS grants Accessibility and Screen Recording to a signed
# bundle (the responsible application), so the helper is a bundle with an Info.plist, signed ad
# hoc after every link. Included from the top-level CMakeLists.txt, right after project(), when
# building for Apple; quelt_add_macos_backend() makes the targets once the libraries below the
# backend exist (cmake/libraries.cmake).
#
# Libraries: ICU, libpng, ISA-L and nlohmann-json from Homebrew, found by the top-level find_package
# calls through the prefixes added here; uuid is the system's (libSystem).

# The deployment target (14.0) is set in the top-level CMakeLists.txt before project(), which
# reads it; set here it would come too late.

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
  "codesign identity for the bundle: - signs ad hoc (each build a new program to TCC); the name of a certificate in the keychain (a self-signed one will do) keeps the grants")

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
    src/platform/macos/mac_window_list.cpp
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
  # An ad hoc signature has no identity of its own: macOS (TCC) matches its grants by the
  # code's hash, so after every rebuild the bundle is a new program and must be granted anew.
  # A signing identity (QUELT_MACOS_SIGN_IDENTITY, a self-signed certificate is enough) gives a
  # designated requirement that survives rebuilds, and with it the grants.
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
