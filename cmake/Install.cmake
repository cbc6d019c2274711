# Installation and the Debian package.
#   cmake --install build --prefix /usr/local     (or ~/.local for one user)
#   cpack --config build/CPackConfig.cmake         -> vorel_<version>_amd64.deb
# Plug-in bundles go where Linux hosts look for them under the prefix (lib/vst3, lib/lv2). For a
# user-local install, hosts look in ~/.vst3 and ~/.lv2 instead: configure with
# -DVOREL_VST3_DIR=$HOME/.vst3 -DVOREL_LV2_DIR=$HOME/.lv2 (absolute folders are used as they are).
# The programs find the shared data in share/Quelmar/Vorel beside their bin folder
# (getSharedDataFolder); the bundles carry their own copy in their resources.
set(VOREL_VST3_DIR "lib/vst3" CACHE STRING "Where the VST3 bundle is installed (relative: under the prefix)")
set(VOREL_LV2_DIR "lib/lv2" CACHE STRING "Where the LV2 bundle is installed (relative: under the prefix)")

set(VOREL_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>")

install(DIRECTORY "${VOREL_ARTEFACTS_DIR}/VST3/Vorel.vst3" DESTINATION "${VOREL_VST3_DIR}" USE_SOURCE_PERMISSIONS
    COMPONENT plugins)
install(DIRECTORY "${VOREL_ARTEFACTS_DIR}/LV2/Vorel.lv2" DESTINATION "${VOREL_LV2_DIR}" USE_SOURCE_PERMISSIONS
    COMPONENT plugins)

install(TARGETS vorel_cli RUNTIME DESTINATION bin COMPONENT programs)
# JUCE names the standalone app "Vorel"; beside `vorel` that would differ by case alone.
install(PROGRAMS "${VOREL_ARTEFACTS_DIR}/Standalone/Vorel" DESTINATION bin RENAME vorel-standalone
    COMPONENT programs)
install(DIRECTORY "${VOREL_SHARED_DATA_DIR}/" DESTINATION share/Quelmar/Vorel COMPONENT programs)
install(FILES packaging/vorel.desktop DESTINATION share/applications COMPONENT programs)
install(FILES packaging/vorel.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)
install(FILES packaging/vorel.1 DESTINATION share/man/man1 COMPONENT programs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorel)
set(CPACK_PACKAGE_VENDOR Quelmar)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Quelmar <support@quelmar.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transient shaper and limiter: VST3 and LV2 plug-ins, standalone app")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorel shapes the attack and tail of drums and other percussive sounds, in one band or three,\n"
    "with parallel compression, presence and air shelves and a look-ahead limiter or soft clipper.\n"
    "This package holds the VST3 and LV2 plug-ins, a standalone app and the vorel command-line\n"
    "program, which renders audio files through the same processor.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quelmar.example/vorel")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# vorel_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the shared libraries the installed binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
