# Qt Test cases of the test window.
add_executable(testwindow_tests testwindow_test.cpp)
target_link_libraries(testwindow_tests PRIVATE tavelin_windows tavelin_testsupport_gui Qt6::Test)
set_target_properties(testwindow_tests PROPERTIES AUTOMOC ON)
add_test(NAME testwindow_tests COMMAND testwindow_tests)
set_tests_properties(testwindow_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)
