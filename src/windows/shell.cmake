# The shell: start-up, configuration, the registration window TForm1, the results log.
