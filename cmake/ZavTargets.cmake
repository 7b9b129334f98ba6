# Shared helpers for the project's libraries and tests.

set(ZAV_WARNINGS -Wall -Wextra)

# zav_library(<name> [LIBS ...] [EXCLUDE file ...]): one static library per code folder; the
# sources are the folder's own .cpp/.h/.ui files.
function(zav_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZAV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zav_test(<name> SOURCES ... LIBS ... [SCREEN file]): one Qt Test executable
# registered with CTest; every test runs headless with isolated settings, on
# the offscreen platform's own screen or on one a SCREEN file describes.
function(zav_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SCREEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAV_WARNINGS})
  target_link_libraries(${name} PRIVATE zav_testsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(platform offscreen)
  if(ARG_SCREEN)
    set(platform "offscreen:configfile=${ARG_SCREEN}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};ZAV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZAV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Runs the named functions of a test program on an X screen of 1280 x 720
# with a panel (tests/support/panelscreen.sh), which the offscreen platform
# cannot give. No window manager runs there, so no window turns active:
# only functions that need none belong there.
function(zav_panel_screen_test name target)
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/panelscreen.sh $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ZAV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZAV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
