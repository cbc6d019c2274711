# The user manual: an HTML page and its pictures in Manual/ of the build tree's shared data folder
# and of the VST3 and LV2 bundles' resources, where the editor's info button finds it.
set(VOREL_MANUAL_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../resources/manual/index.html")
# The editor's pictures (scripts/screenshots.sh draws them) go beside the page, in images/.
file(GLOB VOREL_MANUAL_IMAGES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../resources/manual/images/*.png")
set(VOREL_MANUAL_DIRS
    "${VOREL_SHARED_DATA_DIR}/Manual"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/VST3/Vorel.vst3/Contents/Resources/Manual"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/LV2/Vorel.lv2/Resources/Manual")
set(VOREL_MANUAL_STAMP "${CMAKE_BINARY_DIR}/manual.stamp")

set(manual_commands)
foreach(dir IN LISTS VOREL_MANUAL_DIRS)
    list(APPEND manual_commands
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${VOREL_MANUAL_SOURCE}" "${dir}/index.html"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/images")
    if(VOREL_MANUAL_IMAGES)
        list(APPEND manual_commands COMMAND "${CMAKE_COMMAND}" -E copy ${VOREL_MANUAL_IMAGES} "${dir}/images/")
    endif()
endforeach()

add_custom_command(
    OUTPUT "${VOREL_MANUAL_STAMP}"
    ${manual_commands}
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOREL_MANUAL_STAMP}"
    DEPENDS "${VOREL_MANUAL_SOURCE}" ${VOREL_MANUAL_IMAGES}
    COMMENT "User manual into the shared data folder and the plug-in bundles"
    VERBATIM)
add_custom_target(vorel_manual ALL DEPENDS "${VOREL_MANUAL_STAMP}")

foreach(consumer Vorel_VST3 Vorel_LV2 Vorel_Standalone vorel_tests)
    if(TARGET ${consumer})
        add_dependencies(${consumer} vorel_manual)
    endif()
endforeach()
