# One static library per source folder, with the folders it may include named as PRIVATE
# dependencies in the direction of the layers (docs/architecture.md). A library's include path
# holds, instead of src/, a view per library it depends on: a directory of links to that
# folder's headers under their usual names ("observation/observe.h"). An include of a folder
# it does not depend on therefore finds no file, and tests/layering proves that it does not
# build. The views are made afresh at every configure, from the same globs as the sources, so
# a header added to a folder is seen without editing this file.

set(QUELT_VIEWS ${PROJECT_BINARY_DIR}/include-views)

# The headers of src/DIR (not of its subfolders), as the view of library NAME.
function(quelt_folder_view name dir)
  set(view ${QUELT_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${dir})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${dir}/${file} SYMBOLIC)
  endforeach()
endfunction()

# quelt_add_library(NAME DIR [EXCLUDE REGEX] [SOURCES FILE...] [DEPENDS LIBRARY...]
#                   [LIBRARIES TARGET...])
# The library of src/DIR: its .cpp files (tests and files matching EXCLUDE left out) or the
# SOURCES given, seeing its own folder and those of DEPENDS; LIBRARIES are outside libraries
# its headers or sources use, passed on to whoever links it.
function(quelt_add_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "EXCLUDE" "SOURCES;DEPENDS;LIBRARIES")
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(unit)?test\\.cpp$")
    if(ARG_EXCLUDE)
      list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
  endif()
  quelt_folder_view(${name} ${dir})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QUELT_VIEWS}/${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} PUBLIC ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES QUELT_DEPENDS "${ARG_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY QUELT_LIBRARIES ${name})
endfunction()

# The include directories each library compiles with, one line per library ("NAME DIR..."),
# for the layering probe: written once every library is defined.
function(quelt_write_library_views file)
  get_property(libraries GLOBAL PROPERTY QUELT_LIBRARIES)
  set(text "")
  foreach(library ${libraries})
    get_target_property(depends ${library} QUELT_DEPENDS)
    set(line "${library} ${QUELT_VIEWS}/${library}")
    foreach(dependency ${depends})
      if(IS_DIRECTORY ${QUELT_VIEWS}/${dependency})
        string(APPEND line " ${QUELT_VIEWS}/${dependency}")
      endif()
    endforeach()
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
