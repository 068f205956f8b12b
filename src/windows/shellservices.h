#pragma once

#include "clock.h"
#include "randomsource.h"
#include "resultrecord.h"

#include <QFile>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <string>

namespace tavelin {

class ErrorHandler;
class MessageBoxes;

// The services the shell hands to the registration window.
struct ShellServices {
    MessageBoxes &boxes;
    ErrorHandler &errors;
    Clock &clock;
    // Makes the random source, seeded once, at the start.
    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    // Keeps the records the results log could not take, until it takes writes again.
    std::string pendingResults = StandardPendingResultsFile();

    // The program's own random source: seeded from the time of day in milliseconds.
    static std::unique_ptr<RandomSource> SeededFromTimeOfDay()
    {
        return std::make_unique<SeededRandomSource>(MillisecondsOfDay());
    }

    // The pending records of the user who runs the program: in the user's data folder
    // ($XDG_DATA_HOME/tavelin or its like), since the working folder may be shared or read-only.
    // Empty when the system names no such folder.
    static std::string StandardPendingResultsFile()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty())
            return {};
        return QFile::encodeName(data + QStringLiteral("/tavelin/") +
                                 QString::fromLatin1(kPendingResultsFile))
            .toStdString();
    }
};

} // namespace tavelin
