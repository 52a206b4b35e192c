# Target helpers: every library collects its sources by globbing its folders, so adding a file
# never means editing a CMakeLists.txt.

function(drevon_collect_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(all)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND all ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER all EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(drevon_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  drevon_collect_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/Sources" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/Sources" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A program installed into Drevon.app/Contents/MacOS.
function(drevon_bundle_program name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  drevon_collect_sources(sources DIRS ${ARG_DIRS})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${DREVON_BUNDLE_DIR}/Contents/MacOS")
  add_dependencies(${name} drevon_bundle_files)
endfunction()

function(drevon_bundle_link link target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}> "${DREVON_BUNDLE_DIR}/Contents/MacOS/${link}")
endfunction()

# Every sub-folder of the tools folder is one stand-in program, installed into Contents/Resources/bin.
function(drevon_host_tools dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${dir}/*")
  set(tools)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}")
      get_filename_component(tool "${child}" NAME)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${child}/*.cpp")
      if(sources)
        add_executable(hosttool-${tool} ${sources})
        target_link_libraries(hosttool-${tool} PRIVATE ${ARG_DEPS})
        drevon_quick_start(hosttool-${tool})
        set_target_properties(hosttool-${tool} PROPERTIES
          OUTPUT_NAME ${tool}
          RUNTIME_OUTPUT_DIRECTORY "${DREVON_BUNDLE_DIR}/Contents/Resources/bin")
        list(APPEND tools hosttool-${tool})
      endif()
    endif()
  endforeach()
  add_custom_target(drevon_host_tools ALL)
  if(tools)
    add_dependencies(drevon_host_tools ${tools})
  endif()
endfunction()

# One GoogleTest executable per test folder Tests/<name>Tests, linked with the library it tests.
function(drevon_test name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/Tests/${name}Tests")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Tests ${sources})
  target_link_libraries(${name}Tests PRIVATE ${ARG_LINK} DrevonTestSupport)
  add_dependencies(${name}Tests drevon_bundle_files drevon_host_tools drevon-cli)
  gtest_discover_tests(${name}Tests
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60
    # Test programs run side by side on all cores: text recognition's worker threads would only compete.
    PROPERTIES ENVIRONMENT "TZ=UTC" ENVIRONMENT_MODIFICATION "OMP_THREAD_LIMIT=set:1")
endfunction()

# A small program that a test program starts as a child process: Tests/Programs/<name>, built into the folder
# that BuildPaths.hpp names as testProgramsDir. FOR names the test program that needs it.
function(drevon_test_program name)
  cmake_parse_arguments(ARG "" "FOR" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Tests/Programs/${name}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${DREVON_TEST_PROGRAMS_DIR}")
  add_dependencies(${ARG_FOR}Tests ${name})
endfunction()
