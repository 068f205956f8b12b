# Qt Test cases of the shell.
function(tavelin_shell_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tavelin_windows tavelin_testsupport_gui Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8"
        TIMEOUT 120)
endfunction()

tavelin_shell_test(shell_configuration_tests shell_configuration_test.cpp)
tavelin_shell_test(shell_resultslog_tests shell_resultslog_test.cpp)
tavelin_shell_test(shell_tform1_tests shell_tform1_test.cpp)
