# Install rules: `cmake --install build --prefix P` puts the programs in P/bin and the schema,
# the documents and the example desktop with its session in P/share/quelt-desktop-control.
# The programs are self-contained (static project libraries, system shared libraries only),
# so an installed copy reads nothing from the build or source tree.
include(GNUInstallDirs)

set(QUELT_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quelt-desktop-control)

# On Apple the helper installs as an application bundle with a link in bin (cmake/macos.cmake);
# everywhere else it is a plain program.
if(NOT APPLE)
  install(TARGETS quelt-desktop-control RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS quelt-desktop-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quelt-desktop-mcp)
  install(TARGETS quelt-desktop-mcp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# validate.py finds the schema beside itself.
install(FILES schema/quelt-desktop-control.v1.schema.json DESTINATION ${QUELT_INSTALL_DATADIR})
install(PROGRAMS schema/validate.py DESTINATION ${QUELT_INSTALL_DATADIR})

# The README keeps its links into docs/ working.
install(FILES README.md CHANGELOG.md DESTINATION ${QUELT_INSTALL_DATADIR})
install(DIRECTORY docs/ DESTINATION ${QUELT_INSTALL_DATADIR}/docs FILES_MATCHING PATTERN "*.md")
install(FILES examples/desktop.json examples/session.jsonl
  DESTINATION ${QUELT_INSTALL_DATADIR}/examples)
