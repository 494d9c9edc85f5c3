# One library per source folder. Sources are every .cpp beside the CMakeLists
# except *_test.cpp; the tests of the folder form one executable registered
# with CTest. Folders list only their dependencies. HEADER_DEPS names libraries
# whose header types a folder uses without linking their code (the layering
# check reads them like DEPS). SERIAL runs the folder's tests one at a time
# (programs that share names under one machine), beside the other folders' tests. COST starts
# a folder's long tests ahead of the rest when CTest has no timings yet (a
# clean clone), so that the slowest do not start last and set the run's length.
function(vigilix_module name)
  cmake_parse_arguments(ARG "SERIAL" "COST" "DEPS;TEST_DEPS;HEADER_DEPS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_src "")
  set(_tests "")
  foreach(f IN LISTS _all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND _tests ${f})
    else()
      list(APPEND _src ${f})
    endif()
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(_tests AND VIGILIX_TESTS AND NOT VIGILIX_FUZZ)
    add_executable(${name}_tests ${_tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    # CTest starts the program through the launcher (a test-owned home), for each test as for
    # the listing of its tests.
    set_target_properties(${name}_tests PROPERTIES CROSSCOMPILING_EMULATOR "${VIGILIX_TEST_LAUNCHER}")
    set(_properties FIXTURES_REQUIRED RunnerHome)
    if(ARG_SERIAL)
      list(APPEND _properties RESOURCE_LOCK ${name})
    endif()
    if(ARG_COST)
      list(APPEND _properties COST ${ARG_COST})
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
  endif()
endfunction()
