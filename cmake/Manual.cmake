# The user manual: an HTML page in Manual/ of the build tree's shared data folder and of the VST3
# and LV2 bundles' resources, where the editor's info button finds it.
set(VOREL_MANUAL_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../resources/manual/index.html")
set(VOREL_MANUAL_DIRS
    "${VOREL_SHARED_DATA_DIR}/Manual"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/VST3/Vorel.vst3/Contents/Resources/Manual"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/LV2/Vorel.lv2/Resources/Manual")
set(VOREL_MANUAL_STAMP "${CMAKE_BINARY_DIR}/manual.stamp")

set(manual_commands)
foreach(dir IN LISTS VOREL_MANUAL_DIRS)
    list(APPEND manual_commands
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${VOREL_MANUAL_SOURCE}" "${dir}/index.html")
endforeach()

add_custom_command(
    OUTPUT "${VOREL_MANUAL_STAMP}"
    ${manual_commands}
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOREL_MANUAL_STAMP}"
    DEPENDS "${VOREL_MANUAL_SOURCE}"
    COMMENT "User manual into the shared data folder and the plug-in bundles"
    VERBATIM)
add_custom_target(vorel_manual ALL DEPENDS "${VOREL_MANUAL_STAMP}")

foreach(consumer Vorel_VST3 Vorel_LV2 Vorel_Standalone vorel_tests)
    if(TARGET ${consumer})
        add_dependencies(${consumer} vorel_manual)
    endif()
endforeach()
