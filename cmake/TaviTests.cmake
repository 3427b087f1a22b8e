include(GoogleTest)

# How CTest sees the tests. 0 (the default): one CTest test per GoogleTest test, so that `ctest -R`
# picks single tests. N > 0: each test executable is N CTest tests, each running a share of its
# tests in one process with GoogleTest's own sharding. The sanitizer preset uses shards: a
# sanitized process costs about a second to start and stop, more than most tests take.
set(TAVI_TEST_SHARDS 0 CACHE STRING "0: a CTest test per GoogleTest test; N: N shards per test executable")

# The test libraries and the JSON library, precompiled once and reused by every test executable.
# The precompiled header comes from a small executable of its own that defines nothing, so its
# compile options are those every test executable has (position-independent executables, the
# warnings, the sanitizers when on) and no definition of a test can disagree with it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tavi_test_pch_main.cpp CONTENT "int main() { return 0; }\n")
add_executable(tavi_test_pch ${CMAKE_BINARY_DIR}/tavi_test_pch_main.cpp)
target_link_libraries(tavi_test_pch PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
target_precompile_headers(tavi_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)

# tavi_add_gtest(<name> SOURCES <...> [LIBS <...>] [BUNDLES <bundle targets the tests load>])
# One GoogleTest executable registered with CTest. Tests get TAVI_BUNDLE_DIR (the folder of
# built bundles) and TAVI_SOURCE_DIR (for fixture files) as compile definitions.
function(tavi_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;BUNDLES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
        nlohmann_json::nlohmann_json)
    target_precompile_headers(${name} REUSE_FROM tavi_test_pch)
    # Test sources are compiled four to a unit: most of a test source's compile time goes into the
    # templates of the test and JSON libraries, which a unit instantiates once for all four.
    # A test source's own names in its anonymous namespace must therefore not clash with another's.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    target_compile_definitions(${name} PRIVATE
        TAVI_BUNDLE_DIR="${TAVI_BUNDLE_OUTPUT_DIR}"
        TAVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(T_BUNDLES)
        add_dependencies(${name} ${T_BUNDLES})
    endif()
    tavi_register_gtest(${name})
endfunction()

function(tavi_register_gtest name)
    if(TAVI_TEST_SHARDS LESS_EQUAL 0)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
        return()
    endif()
    math(EXPR last "${TAVI_TEST_SHARDS} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(test ${name}.shard${number}of${TAVI_TEST_SHARDS})
        add_test(NAME ${test} COMMAND ${name})
        set_tests_properties(${test} PROPERTIES TIMEOUT 900 ENVIRONMENT
            "GTEST_TOTAL_SHARDS=${TAVI_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()
