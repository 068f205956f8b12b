# Qt Test cases of the test window.
add_executable(testwindow_tests testwindow_test.cpp)
target_link_libraries(testwindow_tests PRIVATE tavelin_windows tavelin_testsupport_gui Qt6::Test)
set_target_properties(testwindow_tests PROPERTIES AUTOMOC ON)
add_test(NAME testwindow_tests COMMAND testwindow_tests)
set_tests_properties(testwindow_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)

# The layout under a window manager that frames and maximises the window, with native child
# windows; skipped (exit 77) where Xvfb or openbox is missing.
add_test(NAME testwindow_under_window_manager
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-window-manager.sh
                 $<TARGET_FILE:testwindow_tests> maximisedByAWindowManagerAfterTheFirstPaint)
set_tests_properties(testwindow_under_window_manager PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_USE_NATIVE_WINDOWS=1"
    SKIP_RETURN_CODE 77
    TIMEOUT 60)
