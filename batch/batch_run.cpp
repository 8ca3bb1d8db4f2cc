#include "batch/batch_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "batch/arguments.h"
#include "batch/kernel_file.h"
#include "batch/many_pictures.h"
#include "batch/message_line.h"
#include "batch/picture_chain.h"
#include "engine/OperationTable.h"
#include "host/core/Error.h"
#include "host/core/program_files.h"
#include "host/core/random.h"

namespace tintorel::batch {
namespace {

constexpr const char* kProgram = "tintorel-batch: ";

// With --progress, draws a bar on stderr; it redraws only when the shown fill changes, so
// the engine never waits on the terminal.
class BatchListener : public cImageProcessDIBEvents {
public:
    BatchListener(std::ostream& err, bool bProgress) : m_err(err), m_bProgress(bProgress) {}

    void Begin(const std::string& sWord) { m_sWord = sWord; }

    void InitProgress(std::int32_t lMax) override {
        m_lMax = lMax;
        m_iShown = -1;
        Draw(0);
    }
    void Progress(std::int32_t lPosition) override { Draw(lPosition); }
    void Complete(std::int32_t) override {
        if (m_bProgress) {
            Draw(m_lMax);
            EndBar();
        }
    }
    // Ends the line of a bar that an operation left unfinished, so that a message after it
    // starts a line of its own.
    void EndBar() {
        if (!m_bBarDrawn) return;
        m_err << '\n' << std::flush;
        m_bBarDrawn = false;
    }

private:
    static constexpr int kCells = 40;
    void Draw(std::int32_t lPosition) {
        if (!m_bProgress) return;
        const int iFill = m_lMax <= 0 ? kCells
                                      : static_cast<int>(std::clamp<std::int64_t>(
                                            std::int64_t{lPosition} * kCells / m_lMax, 0, kCells));
        if (iFill == m_iShown) return;
        m_iShown = iFill;
        m_bBarDrawn = true;
        m_err << '\r' << m_sWord << " [" << std::string(static_cast<std::size_t>(iFill), '#')
              << std::string(static_cast<std::size_t>(kCells - iFill), ' ') << "] " << iFill * 100 / kCells << '%'
              << std::flush;
    }

    std::ostream& m_err;
    bool m_bProgress;
    std::string m_sWord;
    std::int32_t m_lMax = 0;
    int m_iShown = -1;
    bool m_bBarDrawn = false;
};

// A palette named without a folder that is not in the current folder is one of the
// program's own, so that palette=216ie.pal works wherever the batch runs from.
std::string findPalette(const std::string& sFile) {
    const std::filesystem::path sGiven(sFile);
    std::error_code ec;
    if (sGiven.has_parent_path() || std::filesystem::exists(std::filesystem::symlink_status(sGiven, ec))) return sFile;
    const std::filesystem::path sOwn = host::ProgramDataFile(sFile);
    return std::filesystem::exists(sOwn, ec) ? sOwn.string() : sFile;
}

// Kernel files are part of the command: a malformed one is a usage error, found before any
// picture is read.
void readStepFiles(std::vector<Step>& steps) {
    for (Step& step : steps) {
        OperationParams& params = step.call.Params();
        if (auto* pKernel = std::get_if<KernelParams>(&params)) *pKernel = ReadKernelFile(step.sFile);
        if (auto* pPalette = std::get_if<PaletteParams>(&params)) pPalette->sFile = findPalette(step.sFile);
    }
}

void seedRandom(const Options& o) {
    if (o.uSeed) {
        host::SeedRandom(*o.uSeed);
    } else {
        host::SeedRandomFromTimeOfDay();
    }
}

// The single-picture form. A failed run prints its error alone: the warnings of the loads
// before it (a picture read only in part, say) are printed only when the whole run succeeds.
int runOnePicture(const Options& o, std::ostream& err) {
    std::vector<std::string> warnings;
    BatchListener cListener(err, o.bProgress);
    auto failed = [&](const std::string& sMessage) {
        cListener.EndBar();
        err << kProgram << OneLine(sMessage) << '\n';
        return 1;
    };
    try {
        // A picture would only garble a terminal; say so before the work rather than after.
        if (o.sOutput == kStandardStream && ::isatty(STDOUT_FILENO))
            return failed("cannot write to standard output: it is a terminal");
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(o.iThreads);
        cEngine.SetListener(&cListener);
        ChainHooks hooks;
        hooks.beforeStep = [&](const Step& step) { cListener.Begin(step.sWord); };
        hooks.afterStep = [&](std::size_t uStep, std::chrono::steady_clock::duration elapsed) {
            if (o.bTime) err << TimeLine(o.steps[uStep].sWord, elapsed) << std::flush;
        };
        const OutputFormat* pNamed = FormatOfName(o.sOutput);
        const OutputFormat& format = o.bFormatGiven || pNamed == nullptr ? *FindOutputFormat(o.sFormat) : *pNamed;
        RunChain(o.sInput, o.sOutput, format, o.iQuality.value_or(kDefaultOutputQuality), o.steps, cEngine, warnings,
                 hooks);
        for (std::string& sWarning : warnings) {
            if (sWarning.ends_with('\n')) sWarning.pop_back();
            err << OneLine(sWarning) << '\n';
        }
    } catch (const Error& e) {
        return failed(e.what());
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    } catch (const std::exception& e) {
        return failed(e.what());   // the system's own faults (no thread to be had, say)
    }
    return 0;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    try {
        o = ParseArguments(args);
        if (o.bHelp) {
            out << UsageText();
            return 0;
        }
        readStepFiles(o.steps);
        seedRandom(o);
        if (o.sInto) return RunManyPictures(o, err);
    } catch (const UsageError& e) {
        err << kProgram << OneLine(e.what()) << '\n';
        return 2;
    } catch (const Error& e) {
        err << kProgram << OneLine(e.what()) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        err << kProgram << "out of memory\n";
        return 1;
    }
    return runOnePicture(o, err);
}

}  // namespace tintorel::batch
