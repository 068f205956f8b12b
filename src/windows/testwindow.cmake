# The test window TForm2 (sources added to tavelin_windows), its description and the icon.
target_sources(tavelin_windows PRIVATE
    programicon.cpp programicon.h
    tform2.cpp tform2.h
    ${PROJECT_SOURCE_DIR}/src/forms/form2.ui
    ${PROJECT_SOURCE_DIR}/src/forms/tavelin.qrc
)
target_link_libraries(tavelin_windows PUBLIC tavelin_toolkit)
