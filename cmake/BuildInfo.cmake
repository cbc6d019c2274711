# Script run at every build (cmake -P): writes OUTPUT, a header that tells `vorel --version` which
# commit, build type and compiler the program came from. Rewritten only when its text changes, so
# an unchanged tree rebuilds nothing.
# Inputs: SOURCE_DIR, OUTPUT, BUILD_TYPE, COMPILER.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
    set(source "source tree without git history")
else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(source "commit ${commit}")
    if(NOT changes STREQUAL "")
        string(APPEND source " with local changes")
    endif()
endif()

set(text "#pragma once\n#define VOREL_BUILD_DESCRIPTION \"${source}, ${BUILD_TYPE}, ${COMPILER}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
