# Helpers that give every folder the same shape: one static library per folder
# (its *.cpp files), one test binary per library (tests/<same path>/*.cpp).

# -Wrestrict and -Wmaybe-uninitialized are off: when optimising, GCC 12 reports false
# overlaps inside std::string (GCC bug 105329) and uninitialised members inside
# std::variant moves, which would fail release builds of correct code. Debug builds never
# ran these checks (they need the optimiser).
set(DIRA_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers -Wno-restrict
    -Wno-maybe-uninitialized)

# dira_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
function(dira_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Every library and header, for the check that each header compiles on its own (tests/uklad).
  set_property(GLOBAL APPEND PROPERTY DIRA_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY DIRA_HEADERS ${hdrs})
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${DIRA_WARNINGS})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    # A folder whose code has not landed yet: a header-only interface.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# dira_tests(<name> [QT] [SERWER] DEPS <targets>...): a GoogleTest binary from this folder's *.cpp;
# QT gives it a QApplication (offscreen) for widget tests; SERWER runs its tests a second time
# as "Serwer/..." with DIRA_BAZA_TESTOW=serwer, their projects on the PostgreSQL test cluster
# (DIRA_PG_TEST; skipped without one).
function(dira_tests name)
  cmake_parse_arguments(A "QT;SERWER" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # GoogleTest's assertion macros are safe after an unbraced if; GCC cannot tell.
  target_compile_options(${name} PRIVATE ${DIRA_WARNINGS} -Wno-dangling-else)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    DIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DIRA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock dira_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock dira_test_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(A_SERWER)
    # One setting per property: gtest_discover_tests flattens PROPERTIES into one list, so an
    # ENVIRONMENT of two entries would lose the second (the copy ran on a project file). The
    # copy's --dira-serwer makes the test main refuse to run should the setting go missing again.
    gtest_discover_tests(${name}
      TEST_PREFIX "Serwer/"
      DISCOVERY_MODE PRE_TEST
      EXTRA_ARGS --dira-serwer
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ENVIRONMENT_MODIFICATION "DIRA_BAZA_TESTOW=set:serwer")
  endif()
endfunction()

# dira_bench(<name> SOURCES <files> DEPS <targets>...)
function(dira_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${DIRA_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE DIRA_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# dira_man_page(<page.1> <component>): docs/man/<page.1> compressed as Debian keeps man pages
# (gzip -9n: the best compression, no name or time stamp) and installed into share/man/man1.
function(dira_man_page page component)
  include(GNUInstallDirs)
  set(kopia ${PROJECT_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${kopia}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${page} ${kopia}
    COMMAND gzip -9nf ${kopia}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${kopia}.gz)
  install(FILES ${kopia}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
