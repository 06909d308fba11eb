# Each folder's sources are picked up as they are added, so a new unit needs no
# edit here; CONFIGURE_DEPENDS re-runs the glob on every build. A folder with no
# translation unit yet still yields a library that builds.
function(jrx_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc")
    list(APPEND result ${found})
  endforeach()
  list(FILTER result INCLUDE REGEX "\\.(cpp|qrc)$")
  list(LENGTH result units)
  if(units EQUAL 0)
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/empty_unit.cpp")
    file(WRITE "${placeholder}" "")
    set(${out} "${placeholder}" PARENT_SCOPE)
  else()
    jrx_glob_headers(headers ${ARGN})
    set(${out} ${result} ${headers} PARENT_SCOPE)
  endif()
endfunction()

function(jrx_glob_headers out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
