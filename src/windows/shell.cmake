# The shell: start-up, configuration, the registration window TForm1, the results log.
target_sources(tavelin_windows PRIVATE
    configuration.cpp configuration.h
    cp1251linevalidator.cpp cp1251linevalidator.h
    fixedrowdelegate.cpp fixedrowdelegate.h
    programvalues.h
    shellservices.h
    tform1.cpp tform1.h
    ${PROJECT_SOURCE_DIR}/src/forms/form1.ui
)
target_link_libraries(tavelin_windows PUBLIC tavelin_toolkit)
