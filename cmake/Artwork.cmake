# The product's artwork is drawn by a program of ours during the build: every image the screens
# name, for "x1", "x2" and "x4", each at its own resolution. The placements come from the same
# layout table the screens use (source/gui/layout/Layout.h). Output: GUI/Black/<size>/NAME.png in
# the build tree's shared data folder and in the VST3 and LV2 bundles' resources.
add_executable(vorel_artwork
    tools/artwork/main.cpp
    tools/artwork/Artwork.cpp)
target_compile_options(vorel_artwork PRIVATE ${VOREL_WARNINGS})
target_include_directories(vorel_artwork PRIVATE "${CMAKE_SOURCE_DIR}/tools/artwork")
vorel_link_core(vorel_artwork)
# Draw into the build tree only, not beside the program (it is not shipped).
set_target_properties(vorel_artwork PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

set(VOREL_ARTWORK_BUNDLES
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/VST3/Vorel.vst3/Contents/Resources"
    "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/LV2/Vorel.lv2/Resources")
set(VOREL_ARTWORK_STAMP "${CMAKE_BINARY_DIR}/artwork.stamp")

add_custom_command(
    OUTPUT "${VOREL_ARTWORK_STAMP}"
    # Sanitizer builds: a drawing tool that exits is not worth a leak report that fails the build.
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:vorel_artwork> "${VOREL_SHARED_DATA_DIR}" ${VOREL_ARTWORK_BUNDLES}
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOREL_ARTWORK_STAMP}"
    DEPENDS vorel_artwork
    COMMENT "Drawing the artwork"
    VERBATIM)
add_custom_target(vorel_artwork_files ALL DEPENDS "${VOREL_ARTWORK_STAMP}")

# Everything that shows or tests the artwork finds it in place.
foreach(consumer Vorel_VST3 Vorel_LV2 Vorel_Standalone vorel_cli vorel_tests)
    if(TARGET ${consumer})
        add_dependencies(${consumer} vorel_artwork_files)
    endif()
endforeach()
