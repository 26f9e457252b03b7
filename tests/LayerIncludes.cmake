# Fails when a source file includes a header of a higher layer. Run as
#   cmake -DKX_SOURCE_DIR=<checkout>/src -P LayerIncludes.cmake
# Each row names a layer folder under src and the layers right below it; a file may include its
# own layer and every layer reachable downwards. A file belongs to the row of the longest folder
# that holds it; files under no row (src/main.cpp) may include anything.

cmake_minimum_required(VERSION 3.25)

set(layers
  #  folder             the layers right below it
  "platform/rtl        |"
  "platform/classes    | platform/rtl"
  "platform/graphics   | platform/classes"
  "platform/controls   | platform/graphics"
  "platform/qt         | platform/controls"
  "core                | platform/controls"
  "document            | core"
  "tables              | document"
  "formats             | tables"
  "editor              | formats"
  "tableedit           | editor"
  "app                 | tableedit workbook figures"
  "workbook            | platform/controls"
  "drawing             | platform/controls"
  "figures             | drawing"
)

if(NOT KX_SOURCE_DIR)
  message(FATAL_ERROR "KX_SOURCE_DIR is not set")
endif()

set(folders)
foreach(row IN LISTS layers)
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 folder)
  list(GET parts 1 below)
  string(STRIP "${folder}" folder)
  string(STRIP "${below}" below)
  string(REGEX REPLACE " +" ";" below "${below}")
  list(APPEND folders "${folder}")
  set(below_${folder} ${below})
endforeach()

# The layers each layer may include: itself and everything reachable through "below".
foreach(folder IN LISTS folders)
  set(reach ${folder})
  set(todo ${below_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND todo ${below_${next}})
    endif()
  endwhile()
  set(allowed_${folder} ${reach})
endforeach()

# The layer of a path relative to src: the longest row folder that holds it, or "" for none.
function(layer_of path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" b)
    if(path MATCHES "^${folder}/" AND n GREATER b)
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures 0)
file(GLOB_RECURSE files RELATIVE "${KX_SOURCE_DIR}" "${KX_SOURCE_DIR}/*.h" "${KX_SOURCE_DIR}/*.cpp")
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(layer STREQUAL "")
    continue()
  endif()
  file(STRINGS "${KX_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    layer_of("${included}" target)
    if(NOT target STREQUAL "" AND NOT target IN_LIST allowed_${layer})
      message("${file}: includes ${included} (${target} is not below ${layer})")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) of a higher layer")
endif()
list(LENGTH files count)
message("Layer includes: ${count} files checked")
