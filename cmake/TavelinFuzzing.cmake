# One way to add a fuzz target, used by every folder's fuzz/.
#
# tavelin_add_fuzz_target(<name>
#     SOURCES <file>...          the target's sources, LLVMFuzzerTestOneInput among them
#     LIBRARIES <target>...      what it links against
#     CORPUS <folder>            the kept inputs: the seeds and every input that once found a fault
#     [ENVIRONMENT <VAR=value>...]
#     [TIMEOUT <seconds>])       of the regression test; 60 unless given
#
# With the tests, <name>_regressions runs every kept input through the target once, in every
# build and with any compiler; with TAVELIN_FUZZ (clang), <name> is also a libFuzzer binary.
# Both find the fuzz support header (fuzzfile.h) in src/testsupport.
function(tavelin_add_fuzz_target name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES OR NOT arg_CORPUS)
        message(FATAL_ERROR
            "tavelin_add_fuzz_target(${name}): needs SOURCES and CORPUS; unknown: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    set(support ${PROJECT_SOURCE_DIR}/src/testsupport)

    if(BUILD_TESTING)
        set(options)
        if(arg_ENVIRONMENT)
            list(APPEND options ENVIRONMENT ${arg_ENVIRONMENT})
        endif()
        if(arg_TIMEOUT)
            list(APPEND options TIMEOUT ${arg_TIMEOUT})
        endif()
        tavelin_add_test(${name}_regressions
            SOURCES ${arg_SOURCES}
            LIBRARIES ${arg_LIBRARIES} tavelin_fuzzregressionmain
            ARGS ${arg_CORPUS}
            ${options})
        target_include_directories(${name}_regressions PRIVATE ${support})
    endif()

    if(TAVELIN_FUZZ)
        add_executable(${name} ${arg_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
        target_include_directories(${name} PRIVATE ${support})
    endif()
endfunction()
