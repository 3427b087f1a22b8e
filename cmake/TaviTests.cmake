include(GoogleTest)

# tavi_add_gtest(<name> SOURCES <...> [LIBS <...>] [BUNDLES <bundle targets the tests load>])
# One GoogleTest executable registered with CTest. Tests get TAVI_BUNDLE_DIR (the folder of
# built bundles) and TAVI_SOURCE_DIR (for fixture files) as compile definitions.
function(tavi_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;BUNDLES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        TAVI_BUNDLE_DIR="${TAVI_BUNDLE_OUTPUT_DIR}"
        TAVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(T_BUNDLES)
        add_dependencies(${name} ${T_BUNDLES})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
