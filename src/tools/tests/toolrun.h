/*
 * Runs the tools' command lines inside the calling process, with string streams in place of the
 * standard ones, and returns the exit code with both texts. The initial code -1 is no ExitCode, so
 * an empty ToolRun cannot pass for a finished run.
 */
#pragma once

#include "banktool.h"
#include "resultstool.h"

#include <sstream>
#include <string>
#include <vector>

namespace tavelin::tools {

// One run of a tool's command line, with what it wrote.
struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;

    static ToolRun Bank(const std::vector<std::string> &args)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunBankTool(args, out, err);
        return {code, out.str(), err.str()};
    }
    static ToolRun Results(const std::vector<std::string> &args)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunResultsTool(args, out, err);
        return {code, out.str(), err.str()};
    }
};

} // namespace tavelin::tools
