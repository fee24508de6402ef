# Packages of what cmake/install.cmake installs. In the build directory:
#   cpack -G DEB                                     the Debian package
#   cmake --build . --target package_source          a source tarball (releases: git archive,
#                                                    docs/macos.md)
set(CPACK_PACKAGE_NAME quelt-desktop-control)
set(CPACK_PACKAGE_VENDOR "Quelt Desktop Control project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "desktop-control helper for agents and automation clients")
# Debian shows the long description as written: lines kept under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
Quelt Desktop Control is a helper process that an agent or an automation
client starts as a child and drives over standard input and output, one JSON
request per line and one JSON response per line. It reports its permissions,
observes the desktop (frontmost application, focused window, a bounded
accessibility tree with element ids, a PNG screenshot) and acts on it (click,
type, select, key press, scroll, drag, wait), checking before any input that
what the client observed still stands.

The package holds quelt-desktop-control, which on Linux drives an X11 desktop
through AT-SPI2 and XTest; quelt-desktop-sim, the same helper against a
simulated desktop described in a JSON file; the protocol's JSON Schema with a
checker, the documentation and an example session.]])
set(QUELT_PACKAGE_MAINTAINER
  "Quelt Desktop Control developers <maintainers@quelt-desktop-control.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUELT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is computed by dpkg-shlibdeps from the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# validate.py, the schema checker shipped beside the schema.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-jsonschema")
# The Linux backend links Xlib, XTest, XShm and RandR (in Depends above) and talks to the
# accessibility bus, which at-spi2-core provides; without it readiness reports both
# permissions denied. The simulator and the MCP server's --simulate run without it.
if(QUELT_HAVE_LINUX_BACKEND)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME quelt-desktop-control-${PROJECT_VERSION})
# Regular expressions, escaped twice: CPack writes them into its own CMake file.
set(CPACK_SOURCE_IGNORE_FILES
  "/\\\\.git/" "/\\\\.git\\$" "/\\\\.cache/" "/build[^/]*/" "/__pycache__/" "\\\\.pyc\\$"
  "\\\\.egg-info/" "/clients/python/build/" "/compile_commands\\\\.json\\$")

include(CPack)
