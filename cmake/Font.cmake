# Poppins SemiBold (OFL-1.1), embedded in the look and feel as binary data. The file comes from
# the npm package pinned in resources/fonts (scripts/install-deps.sh installs it) and must match
# the checksum below, so that every build embeds exactly the same font.
set(VOREL_FONT_FILE
    "${CMAKE_SOURCE_DIR}/resources/fonts/node_modules/@expo-google-fonts/poppins/600SemiBold/Poppins_600SemiBold.ttf")
set(VOREL_FONT_SHA256 248c0244b350ec68880996aa6be6d7796274b49992d5fcbbefe251906aa4ea36)

if(NOT EXISTS "${VOREL_FONT_FILE}")
    message(FATAL_ERROR
        "Poppins SemiBold is missing: ${VOREL_FONT_FILE}\n"
        "Run scripts/install-deps.sh (or: npm ci --prefix resources/fonts) to fetch "
        "@expo-google-fonts/poppins@0.4.1.")
endif()

file(SHA256 "${VOREL_FONT_FILE}" VOREL_FONT_ACTUAL_SHA256)
if(NOT VOREL_FONT_ACTUAL_SHA256 STREQUAL VOREL_FONT_SHA256)
    message(FATAL_ERROR
        "Poppins SemiBold does not match its checksum.\n"
        "  file:     ${VOREL_FONT_FILE}\n"
        "  expected: ${VOREL_FONT_SHA256}\n"
        "  actual:   ${VOREL_FONT_ACTUAL_SHA256}\n"
        "Reinstall it with: rm -rf resources/fonts/node_modules && npm ci --prefix resources/fonts")
endif()
# Check again whenever the file changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VOREL_FONT_FILE}")

juce_add_binary_data(VorelFonts
    HEADER_NAME VorelFonts.h
    NAMESPACE VorelFonts
    SOURCES "${VOREL_FONT_FILE}")
set_target_properties(VorelFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Vorel PRIVATE VorelFonts)
