#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace tintorel {

// Why the shell could not carry out a verb: a numbered error record, not thrown.
struct ShellError {
    std::int32_t lNumber = 0;
    std::string sSource;
    std::string sDescription;
};

// Asks the shell to carry out sOperation ("open") on sFIle. A file name holding ".EXE" (in
// any case) is started hidden; with no parameters and no folder the show command is 1
// (normal) whatever eShowCmd says. Only http and https addresses are handed on: anything else
// is refused as the shell refuses a file it may not touch ("Path/file access error"), so a
// changed setting cannot make the program run a file. True on success; false with the
// failure in *pError (when given).
bool ShellEx(const std::string& sFIle, std::int32_t eShowCmd, const std::string& sParameters,
             const std::string& sDefaultDir, const std::string& sOperation, QWidget* Owner,
             ShellError* pError = nullptr);

// The error record for a shell result r from 0 to 32.
ShellError ShellErrorFor(std::int32_t r);

}  // namespace tintorel
