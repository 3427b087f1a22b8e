# tavi_add_bundle(<Name>
#     IDENTIFIER <reverse-domain id>
#     SOURCES <plug-in sources...>
#     [STRINGS <PlugIn.Localizable.strings>]
#     [DIALOGS <dialog json files...>])
#
# Builds a plug-in as a directory bundle laid out as on the host's platform:
#   <Name>.bundle/Contents/Info.plist
#   <Name>.bundle/Contents/MacOS/<Name>                       the shared object
#   <Name>.bundle/Contents/Resources/en.lproj/*.strings        plug-in and framework string tables
#   <Name>.bundle/Contents/Resources/Dialogs/<id>.json         dialog item layouts
# The shared object carries its own copy of the framework and exports only the entry points and
# the host-interface glue (everything else is hidden and bound to itself).
function(tavi_add_bundle name)
    cmake_parse_arguments(B "" "IDENTIFIER;STRINGS" "SOURCES;DIALOGS" ${ARGN})
    set(contents ${TAVI_BUNDLE_OUTPUT_DIR}/${name}.bundle/Contents)
    set(target bundle_${name})

    add_library(${target} MODULE ${B_SOURCES} ${PROJECT_SOURCE_DIR}/framework/runtime/BundleMain.cpp)
    target_link_libraries(${target} PRIVATE tavi_framework)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${contents}/MacOS
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)

    set(TAVI_BUNDLE_NAME ${name})
    set(TAVI_BUNDLE_IDENTIFIER ${B_IDENTIFIER})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/Info.plist.in ${contents}/Info.plist @ONLY)

    set(resources ${contents}/Resources)
    set(copied)
    if(B_STRINGS)
        add_custom_command(OUTPUT ${resources}/en.lproj/PlugIn.Localizable.strings
            COMMAND ${CMAKE_COMMAND} -E copy ${B_STRINGS} ${resources}/en.lproj/PlugIn.Localizable.strings
            DEPENDS ${B_STRINGS})
        list(APPEND copied ${resources}/en.lproj/PlugIn.Localizable.strings)
    endif()
    add_custom_command(OUTPUT ${resources}/en.lproj/Tavi.Localizable.strings
        COMMAND ${CMAKE_COMMAND} -E copy ${TAVI_FRAMEWORK_STRINGS} ${resources}/en.lproj/Tavi.Localizable.strings
        DEPENDS ${TAVI_FRAMEWORK_STRINGS})
    list(APPEND copied ${resources}/en.lproj/Tavi.Localizable.strings)
    foreach(dialog ${B_DIALOGS} ${TAVI_FRAMEWORK_DIALOGS})
        get_filename_component(file ${dialog} NAME)
        add_custom_command(OUTPUT ${resources}/Dialogs/${file}
            COMMAND ${CMAKE_COMMAND} -E copy ${dialog} ${resources}/Dialogs/${file}
            DEPENDS ${dialog})
        list(APPEND copied ${resources}/Dialogs/${file})
    endforeach()
    add_custom_target(${target}_resources DEPENDS ${copied})
    add_dependencies(${target} ${target}_resources)
    set_property(GLOBAL APPEND PROPERTY TAVI_BUNDLE_TARGETS ${target})
endfunction()
