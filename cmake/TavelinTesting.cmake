# One way to register a test, used by every folder's tests/.
#
# tavelin_add_test(<name>
#     SOURCES <file>...          the test's sources (a fuzz target's regression runner included)
#     [LIBRARIES <target>...]    what it links against
#     [GTEST]                    a GoogleTest suite: linked with gtest_main, each case its own CTest
#     [QT]                       a Qt Test case: linked with Qt6::Test, run with the offscreen
#                                platform so that no display is needed
#     [ARGS <arg>...]            command-line arguments (not for GTEST)
#     [ENVIRONMENT <VAR=value>...]
#     [TIMEOUT <seconds>])       60 unless given
function(tavelin_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "GTEST;QT" "TIMEOUT" "SOURCES;LIBRARIES;ARGS;ENVIRONMENT")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tavelin_add_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 60)
    endif()

    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    set(environment ${arg_ENVIRONMENT})
    if(arg_QT)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        list(PREPEND environment "QT_QPA_PLATFORM=offscreen")
    endif()

    if(arg_GTEST)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        if(environment)
            # Through `cmake -E env`, for the listing and for every case: the discovered tests'
            # ENVIRONMENT property would keep only the first of several variables.
            set_target_properties(${name} PROPERTIES
                CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
        endif()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${arg_TIMEOUT})
    else()
        add_test(NAME ${name} COMMAND ${name} ${arg_ARGS})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${environment}")
    endif()
endfunction()
