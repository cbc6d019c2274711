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

# The bundles' Resources (artwork, presets, manual) are the shared data folder: under the prefix a
# relative link to share/Quelmar/Vorel, so the data is installed once; bundles installed outside
# the prefix (~/.vst3, ~/.lv2) get a copy and stay self-contained.
foreach(format IN ITEMS VST3 LV2)
    set(dir "${VOREL_${format}_DIR}")
    if(format STREQUAL "VST3")
        set(bundle "Vorel.vst3")
        set(resources "Vorel.vst3/Contents/Resources")
        set(up "../../../..")
    else()
        set(bundle "Vorel.lv2")
        set(resources "Vorel.lv2/Resources")
        set(up "../../..")
    endif()
    if(IS_ABSOLUTE "${dir}")
        install(DIRECTORY "${VOREL_ARTEFACTS_DIR}/${format}/${bundle}" DESTINATION "${dir}" USE_SOURCE_PERMISSIONS
            COMPONENT plugins)
    else()
        # lib/vst3 -> ../../../../share/Quelmar/Vorel from Vorel.vst3/Contents
        string(REGEX REPLACE "[^/]+" ".." dirUp "${dir}")
        install(DIRECTORY "${VOREL_ARTEFACTS_DIR}/${format}/${bundle}" DESTINATION "${dir}" USE_SOURCE_PERMISSIONS
            COMPONENT plugins
            REGEX "/${resources}$" EXCLUDE)
        if(format STREQUAL "VST3")
            set(link "${dirUp}/../../share/Quelmar/Vorel")
        else()
            set(link "${dirUp}/../share/Quelmar/Vorel")
        endif()
        install(CODE "
            set(resources \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${resources}\")
            file(REMOVE_RECURSE \"\${resources}\")
            file(CREATE_LINK \"${link}\" \"\${resources}\" SYMBOLIC)
            message(STATUS \"Linking: \${resources} -> ${link}\")"
            COMPONENT plugins)
    endif()
endforeach()

install(TARGETS vorel_cli RUNTIME DESTINATION bin COMPONENT programs)
# JUCE names the standalone app "Vorel"; beside `vorel` that would differ by case alone.
install(PROGRAMS "${VOREL_ARTEFACTS_DIR}/Standalone/Vorel" DESTINATION bin RENAME vorel-standalone
    COMPONENT programs)
install(DIRECTORY "${VOREL_SHARED_DATA_DIR}/" DESTINATION share/Quelmar/Vorel COMPONENT programs)
install(FILES packaging/vorel.desktop DESTINATION share/applications COMPONENT programs)
install(FILES packaging/vorel.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)
# Manual pages and the changelog compressed as Debian wants them (gzip -9n: no name, no time).
set(VOREL_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
foreach(source IN ITEMS vorel.1 vorel-standalone.1 changelog)
    add_custom_command(
        OUTPUT "${VOREL_PACKAGING_OUT}/${source}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${VOREL_PACKAGING_OUT}"
        COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${CMAKE_SOURCE_DIR}/packaging/${source}" "${VOREL_PACKAGING_OUT}/${source}.gz"
        DEPENDS "${CMAKE_SOURCE_DIR}/packaging/${source}"
        VERBATIM)
    list(APPEND VOREL_PACKAGING_FILES "${VOREL_PACKAGING_OUT}/${source}.gz")
endforeach()
add_custom_target(vorel_packaging_files ALL DEPENDS ${VOREL_PACKAGING_FILES})
install(FILES "${VOREL_PACKAGING_OUT}/vorel.1.gz" "${VOREL_PACKAGING_OUT}/vorel-standalone.1.gz"
    DESTINATION share/man/man1 COMPONENT programs)
install(FILES packaging/copyright "${VOREL_PACKAGING_OUT}/changelog.gz" DESTINATION share/doc/vorel COMPONENT programs)

# `cmake --install --strip` and the package (CPACK_STRIP_FILES) strip the installed targets; the
# bundles' libraries and the standalone app are installed as files, so they are stripped here.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary IN ITEMS bin/vorel-standalone ${VOREL_LV2_DIR}/Vorel.lv2/libVorel.so
                                ${VOREL_VST3_DIR}/Vorel.vst3/Contents/x86_64-linux/Vorel.so)
            if(IS_ABSOLUTE \"\${binary}\")
                set(path \"\$ENV{DESTDIR}\${binary}\")
            else()
                set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\")
            endif()
            if(EXISTS \"\${path}\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note \"\${path}\"
                    RESULT_VARIABLE stripped)
                if(NOT stripped EQUAL 0)
                    message(FATAL_ERROR \"cannot strip \${path}\")
                endif()
            endif()
        endforeach()
    endif()"
    COMPONENT programs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorel)
set(CPACK_PACKAGE_VENDOR Quelmar)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Quelmar <support@quelmar.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transient shaper and limiter: VST3 and LV2 plug-ins, standalone app")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorel shapes the attack and tail of drums and other percussive sounds,\n"
    "in one band or three, with parallel compression, presence and air\n"
    "shelves and a look-ahead limiter or soft clipper. This package holds\n"
    "the VST3 and LV2 plug-ins, a standalone app and the vorel command-line\n"
    "program, which renders and measures audio files.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quelmar.example/vorel")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# vorel_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the shared libraries the installed binaries link (dpkg-shlibdeps),
# plus the X11 libraries JUCE opens at run time (never linked, so dpkg-shlibdeps cannot see them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1")
# As Debian's LV2 plug-in packages do; JUCE loads libjack itself when a JACK server is chosen.
set(CPACK_DEBIAN_PACKAGE_PROVIDES "lv2-plugin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2 | pipewire-jack")
set(CPACK_STRIP_FILES ON)
include(CPack)
