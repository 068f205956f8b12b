# Qt Test cases of the test window.
