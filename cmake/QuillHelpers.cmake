# Small helpers shared by the build files.

# quill_module(NAME DIR [DEPS ...]): a static library of every .cpp directly in DIR.
function(quill_module name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# quill_tests(DIR LABEL LIBS...): one GoogleTest program per *_test.cpp under DIR (subfolders too),
# named after the file, so test file names are unique across the folders.
# Files named *_xvfb_test.cpp need a real X server and run under xvfb-run.
function(quill_tests dir label)
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_target ${label}_${_name})
    add_executable(${_target} ${_t})
    target_link_libraries(${_target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${_target} PRIVATE
      QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUILL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(_name MATCHES "_xvfb_test$")
      add_test(NAME ${_target} COMMAND xvfb-run -a $<TARGET_FILE:${_target}>)
    else()
      add_test(NAME ${_target} COMMAND ${_target})
    endif()
    set_tests_properties(${_target} PROPERTIES LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
