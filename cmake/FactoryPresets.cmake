# Factory presets: every text preset in resources/presets (a "name = ..." line, then one
# "parameter id = value" per line) becomes "<name>.qn", written by the command-line program with
# the real processor, in Presets/Factory of the build tree's shared data folder and of the VST3
# and LV2 bundles' resources.
file(GLOB VOREL_FACTORY_PRESET_TEXTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../resources/presets/*.preset")
list(SORT VOREL_FACTORY_PRESET_TEXTS)

set(VOREL_FACTORY_PRESET_DIR "${VOREL_SHARED_DATA_DIR}/Presets/Factory")
# The program writes its log in a user data folder; keep the build away from the real one.
set(VOREL_FACTORY_PRESET_HOME "${CMAKE_BINARY_DIR}/factory-presets-home")

set(VOREL_FACTORY_PRESET_FILES)
foreach(text IN LISTS VOREL_FACTORY_PRESET_TEXTS)
    # The file name comes from the display name; a renamed preset reconfigures.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${text}")
    file(STRINGS "${text}" name_line REGEX "^[ \t]*name[ \t]*=" LIMIT_COUNT 1)
    string(REGEX REPLACE "^[ \t]*name[ \t]*=[ \t]*" "" name "${name_line}")
    string(STRIP "${name}" name)
    if(name STREQUAL "" OR name MATCHES "[/\\\\:*?\"<>|]")
        message(FATAL_ERROR "${text}: needs a \"name = ...\" line with a name usable as a file name")
    endif()

    set(qn "${VOREL_FACTORY_PRESET_DIR}/${name}.qn")
    add_custom_command(
        OUTPUT "${qn}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${VOREL_FACTORY_PRESET_DIR}" "${VOREL_FACTORY_PRESET_HOME}"
        COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${VOREL_FACTORY_PRESET_HOME}" ASAN_OPTIONS=detect_leaks=0
                "$<TARGET_FILE:vorel_cli>" preset make "${qn}" --text "${text}"
        DEPENDS vorel_cli "${text}"
        COMMENT "Factory preset ${name}"
        VERBATIM)
    list(APPEND VOREL_FACTORY_PRESET_FILES "${qn}")
endforeach()

set(VOREL_FACTORY_PRESET_BUNDLES
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/VST3/Vorel.vst3/Contents/Resources/Presets/Factory"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/LV2/Vorel.lv2/Resources/Presets/Factory")
set(VOREL_FACTORY_PRESET_STAMP "${CMAKE_BINARY_DIR}/factory-presets.stamp")

# The bundles get exactly the current set: a preset removed from the sources leaves them too.
set(copy_commands)
foreach(bundle_dir IN LISTS VOREL_FACTORY_PRESET_BUNDLES)
    list(APPEND copy_commands
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${bundle_dir}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${bundle_dir}"
        COMMAND "${CMAKE_COMMAND}" -E copy ${VOREL_FACTORY_PRESET_FILES} "${bundle_dir}")
endforeach()

add_custom_command(
    OUTPUT "${VOREL_FACTORY_PRESET_STAMP}"
    ${copy_commands}
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOREL_FACTORY_PRESET_STAMP}"
    DEPENDS ${VOREL_FACTORY_PRESET_FILES}
    COMMENT "Factory presets into the plug-in bundles"
    VERBATIM)
add_custom_target(vorel_factory_presets ALL DEPENDS "${VOREL_FACTORY_PRESET_STAMP}")

foreach(consumer Vorel_VST3 Vorel_LV2 Vorel_Standalone vorel_tests)
    if(TARGET ${consumer})
        add_dependencies(${consumer} vorel_factory_presets)
    endif()
endforeach()
