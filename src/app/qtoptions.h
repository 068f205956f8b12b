#pragma once

namespace tavelin {

// Qt's own options on a desktop program's command line ("-style fusion", "--style=fusion",
// "-reverse"), which QApplication takes out: they keep working, so a program's own reading of
// its arguments, done before QApplication exists (--help works without a display), steps over
// them.
enum class QtOption {
    None,         // argv[i] is not one of Qt's options
    Taken,        // it is, with its value if it has one; `i` now stands on its last word
    MissingValue, // it is one that takes a value, and none follows
};

// Whether argv[i] is one of Qt's options.
QtOption ReadQtOption(int argc, char *argv[], int &i);

} // namespace tavelin
