# Included by the main build's tests: when clang with libFuzzer is installed, makes the fuzz
# build (this folder's project) in <build>/fuzz as part of the main build, and adds one test per
# fuzz target that runs it for a few seconds on its corpus (scripts/fuzz).

option(ORVEX_FUZZ "Build the fuzz targets with clang's libFuzzer and run them in the suite" ON)
if(NOT ORVEX_FUZZ)
    return()
endif()

# A success is remembered; a failure is looked at again at the next configuration (clang may have
# been installed since).
find_program(ORVEX_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(ORVEX_FUZZ_CLANGXX AND NOT ORVEX_FUZZ_LIBFUZZER)
    set(check ${CMAKE_BINARY_DIR}/CMakeFiles/libfuzzer-check)
    file(WRITE ${check}.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(
        COMMAND ${ORVEX_FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined ${check}.cpp -o ${check}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        set(ORVEX_FUZZ_LIBFUZZER ON CACHE INTERNAL "clang links libFuzzer")
    endif()
endif()
if(NOT ORVEX_FUZZ_CLANGXX OR NOT ORVEX_FUZZ_LIBFUZZER)
    message(STATUS "No clang with libFuzzer (Debian: clang libclang-rt-14-dev): no fuzz targets")
    return()
endif()

include(ExternalProject)
set(fuzz_args -DCMAKE_CXX_COMPILER=${ORVEX_FUZZ_CLANGXX})
if(CMAKE_CXX_COMPILER_LAUNCHER)
    # The launcher program itself (ccache), without the environment it may be given: a list does
    # not pass through as one argument.
    list(GET CMAKE_CXX_COMPILER_LAUNCHER -1 launcher)
    list(APPEND fuzz_args -DCMAKE_CXX_COMPILER_LAUNCHER=${launcher})
endif()
ExternalProject_Add(orvex_fuzz
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS ${fuzz_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" target ${name})
    add_test(NAME fuzz.${target}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz --no-build --seconds 4 ${target})
    # Each keeps a processor busy for its seconds: started early, it does not lengthen the run's
    # end.
    set_tests_properties(fuzz.${target} PROPERTIES
        ENVIRONMENT "ORVEX_BUILD_DIR=${CMAKE_BINARY_DIR}" TIMEOUT 300 LABELS fuzz COST 200)
endforeach()
