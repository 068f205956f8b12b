# Qt Test cases of the shell.
