# libFuzzer targets for the readers of outside input: preset files and host state blobs.
# They need clang and a build of their own, in which all code is instrumented:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVOREL_FUZZ=ON
#   ninja -C build-fuzz fuzz_preset_reader fuzz_state_blob
# fuzz/README.md says how to run them. The inputs they found are replayed by the normal tests.
option(VOREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VOREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VOREL_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    set(VOREL_BUILD_TESTS OFF CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
    # The targets link the product library, which is defined further down.
    function(vorel_add_fuzz_targets)
        # clang warns where gcc doesn't; this build is for finding crashes, the normal build
        # keeps warnings as errors.
        set_source_files_properties(${VOREL_SOURCES} PROPERTIES COMPILE_OPTIONS "${VOREL_WARNINGS};-Wno-error")
        foreach(name preset_reader state_blob)
            add_executable(fuzz_${name} fuzz/${name}.cpp fuzz/FuzzSupport.cpp)
            target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
            target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}/fuzz")
            vorel_link_core(fuzz_${name})
        endforeach()
    endfunction()
    cmake_language(DEFER CALL vorel_add_fuzz_targets)
endif()
