# kx_library(NAME DIRS dir... [RECURSE] [DEPS target...])
# Globs the .cpp files of the given folders (with RECURSE, of their sub-folders too) into one
# static library. A library whose folders hold no source yet becomes an interface target, so that
# dependants link it unchanged.
function(kx_library name)
  cmake_parse_arguments(KX "RECURSE" "" "DIRS;DEPS" ${ARGN})
  set(glob GLOB)
  if(KX_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  set(sources)
  foreach(dir IN LISTS KX_DIRS)
    file(${glob} dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${KX_DEPS})
    # The test programs spend most of their time in the libraries' code, which under the
    # sanitizers runs several times faster optimized a little.
    if(KX_SANITIZE)
      target_compile_options(${name} PRIVATE -O1)
    endif()
    # The files compile in batches of sixteen, each batch one translation unit: the headers and the
    # templates the files share are then compiled once a batch, which more than halves the build.
    # A file's own helpers must therefore not repeat the names of another file of the library: two
    # helpers of one name but different parameters become overloads, and a call may pick the other.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${KX_DEPS})
  endif()
endfunction()
