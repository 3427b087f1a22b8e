# Bundles laid out as on the host's platform:
#   <Name>.bundle/Contents/Info.plist
#   <Name>.bundle/Contents/MacOS/<Name>                       the shared object
#   <Name>.bundle/Contents/Resources/en.lproj/*.strings        plug-in and framework string tables
#   <Name>.bundle/Contents/Resources/Dialogs/<id>.json         dialog item layouts

# tavi_bundle_resources(<target> <bundle folder> <identifier>
#     [STRINGS <PlugIn.Localizable.strings>] [DIALOGS <dialog json files...>])
# Lays out a bundle folder without its shared object: the Info.plist, and the plug-in's string table
# and dialogs beside the framework's. The custom target <target> brings the copies up to date.
function(tavi_bundle_resources target folder identifier)
    cmake_parse_arguments(R "" "STRINGS" "DIALOGS" ${ARGN})
    get_filename_component(TAVI_BUNDLE_NAME ${folder} NAME_WE)
    set(TAVI_BUNDLE_IDENTIFIER ${identifier})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/Info.plist.in ${folder}/Contents/Info.plist @ONLY)

    set(from ${TAVI_FRAMEWORK_STRINGS})
    set(to en.lproj/Tavi.Localizable.strings)
    if(R_STRINGS)
        list(APPEND from ${R_STRINGS})
        list(APPEND to en.lproj/PlugIn.Localizable.strings)
    endif()
    foreach(dialog ${R_DIALOGS} ${TAVI_FRAMEWORK_DIALOGS})
        get_filename_component(file ${dialog} NAME)
        list(APPEND from ${dialog})
        list(APPEND to Dialogs/${file})
    endforeach()

    set(copies)
    foreach(source copy IN ZIP_LISTS from to)
        set(copy ${folder}/Contents/Resources/${copy})
        add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy} DEPENDS ${source})
        list(APPEND copies ${copy})
    endforeach()
    add_custom_target(${target} DEPENDS ${copies})
endfunction()

# tavi_add_bundle(<Name>
#     IDENTIFIER <reverse-domain id>
#     [SOURCES <plug-in sources...>] [CODE <object library of the plug-in's code>]
#     [STRINGS <PlugIn.Localizable.strings>]
#     [DIALOGS <dialog json files...>])
#
# Builds bundle_<Name>, laid out in TAVI_BUNDLE_OUTPUT_DIR. The shared object carries its own copy
# of the framework, compiles its own entry points (BundleMain.cpp) and exports only those and the
# host-interface glue (everything else is hidden and bound to itself).
function(tavi_add_bundle name)
    cmake_parse_arguments(B "" "IDENTIFIER;STRINGS;CODE" "SOURCES;DIALOGS" ${ARGN})
    set(folder ${TAVI_BUNDLE_OUTPUT_DIR}/${name}.bundle)
    set(target bundle_${name})

    add_library(${target} MODULE ${B_SOURCES} ${PROJECT_SOURCE_DIR}/framework/runtime/BundleMain.cpp)
    target_link_libraries(${target} PRIVATE ${B_CODE} tavi_framework)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${folder}/Contents/MacOS
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)

    tavi_bundle_resources(${target}_resources ${folder} ${B_IDENTIFIER} STRINGS ${B_STRINGS} DIALOGS ${B_DIALOGS})
    add_dependencies(${target} ${target}_resources)
    set_property(GLOBAL APPEND PROPERTY TAVI_BUNDLE_TARGETS ${target})
endfunction()

# tavi_add_plugin(<Name>
#     IDENTIFIER <reverse-domain id>
#     SOURCES <plug-in sources, the bundle descriptor's included...>
#     [STRINGS <PlugIn.Localizable.strings>]
#     [DIALOGS <dialog json files...>]
#     [TEST_LIBS <more libraries of the plug-in's tests...>])
#
# A product plug-in in plugins/<folder>. Its code is compiled once, into the object library
# plugin_<folder>, which the bundle bundle_<Name> and the plug-in's tests both link. The tests are
# every source in tests/plugins/<folder>, one executable test_<folder>: the bundle driven through
# the simulated host, and the plug-in's code run in the test process on the framework the tests
# link. Those in-process tests find a bundle folder laid out like the plug-in's own,
# <Name>Tests.bundle, at TAVI_PLUGIN_TEST_BUNDLE, to make it their main bundle.
function(tavi_add_plugin name)
    cmake_parse_arguments(P "" "IDENTIFIER;STRINGS" "SOURCES;DIALOGS;TEST_LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(code plugin_${folder})

    add_library(${code} OBJECT ${P_SOURCES})
    target_include_directories(${code} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${code} PUBLIC tavi_framework)
    set_target_properties(${code} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

    tavi_add_bundle(${name} IDENTIFIER ${P_IDENTIFIER} CODE ${code} STRINGS ${P_STRINGS} DIALOGS ${P_DIALOGS})

    set(tests ${PROJECT_SOURCE_DIR}/tests/plugins/${folder})
    file(GLOB test_sources CONFIGURE_DEPENDS ${tests}/*.cpp)
    if(NOT test_sources)
        return()
    endif()
    set(test test_${folder})
    tavi_add_gtest(${test}
        SOURCES ${test_sources}
        LIBS ${code} frameworktest bundletest ${P_TEST_LIBS}
        BUNDLES bundle_${name})
    # The framework tests' fixtures (score records, entries, markings) serve the plug-in tests too.
    target_include_directories(${test} PRIVATE ${tests} ${PROJECT_SOURCE_DIR}/tests/framework/score
        ${PROJECT_SOURCE_DIR}/tests/framework/entries ${PROJECT_SOURCE_DIR}/tests/framework/markings)

    set(test_bundle ${TAVI_TEST_BUNDLE_DIR}/${name}Tests.bundle)
    tavi_bundle_resources(${test}_bundle ${test_bundle} org.tavi.tests.${name}Tests
        STRINGS ${P_STRINGS} DIALOGS ${P_DIALOGS})
    add_dependencies(${test} ${test}_bundle)
    target_compile_definitions(${test} PRIVATE TAVI_PLUGIN_TEST_BUNDLE="${test_bundle}")
endfunction()
