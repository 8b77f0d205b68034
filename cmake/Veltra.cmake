# Helpers that keep every subsystem's CMake file a few lines long.

# Precompiled Qt and standard headers: most of a translation unit's compile time on a small machine.
# One header is precompiled once and every target reuses it: a copy per target took 160 MB each.
set(veltra_pch_headers
  <QString> <QStringList> <QList> <QHash> <QMap> <QByteArray> <QDateTime> <QDir> <QFile>
  <QObject> <QVariant> <QRegularExpression> <memory> <vector> <string> <functional> <optional>)
function(veltra_pch name)
  if(NOT TARGET veltra_pch_base)
    file(WRITE ${PROJECT_BINARY_DIR}/veltra_pch_base.cpp "// the shared precompiled header's own unit\n")
    add_library(veltra_pch_base STATIC ${PROJECT_BINARY_DIR}/veltra_pch_base.cpp)
    target_link_libraries(veltra_pch_base PUBLIC Qt6::Core)
    target_precompile_headers(veltra_pch_base PRIVATE ${veltra_pch_headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM veltra_pch_base)
endfunction()

# The test programs' own: the same headers and GoogleTest's, which took a second of every test unit.
function(veltra_test_pch name)
  if(NOT TARGET veltra_pch_test)
    file(WRITE ${PROJECT_BINARY_DIR}/veltra_pch_test.cpp "// the tests' precompiled header's own unit\n")
    add_library(veltra_pch_test STATIC ${PROJECT_BINARY_DIR}/veltra_pch_test.cpp)
    target_link_libraries(veltra_pch_test PUBLIC Qt6::Core GTest::gtest GTest::gmock)
    target_precompile_headers(veltra_pch_test PRIVATE ${veltra_pch_headers} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM veltra_pch_test)
endfunction()

# veltra_library(NAME DIR [PUBLIC ...] [PRIVATE ...]): a static library of the .cpp files of DIR
# (subfolder widgets/ excluded: those belong to the widget library). PUBLIC: what its headers
# include; PRIVATE: what only its sources include. LINKS is a synonym of PUBLIC.
function(veltra_library name dir)
  cmake_parse_arguments(ARG "" "" "LINKS;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT srcs AND NOT hdrs)
    message(FATAL_ERROR "${name}: ${dir} holds no code")
  elseif(NOT srcs)
    # headers only
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS} ${ARG_PUBLIC} ${ARG_PRIVATE})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  veltra_pch(${name})
endfunction()

# veltra_test(NAME DIR LINKS ...): one GoogleTest executable from every .cpp of DIR.
function(veltra_test name dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} veltra_testsupport GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  veltra_test_pch(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELTRA_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# veltra_bench(NAME FILE LINKS ...): a Google Benchmark program.
function(veltra_bench name file)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${file})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()
