#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "batch/arguments.h"
#include "batch/kernel_file.h"
#include "engine/OperationTable.h"
#include "host/core/Error.h"
#include "host/core/program_files.h"
#include "host/core/random.h"
#include "host/qt/PictureWriter.h"
#include "pixel/picture_file.h"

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

// "soften 3.4 ms": the operation's time to a tenth of a millisecond, since most take only a
// few milliseconds on a picture of a few megapixels.
std::string timeLine(const std::string& sWord, std::chrono::steady_clock::duration elapsed) {
    const auto lTenths = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 100;
    return sWord + ' ' + std::to_string(lTenths / 10) + '.' + std::to_string(lTenths % 10) + " ms\n";
}

// Opens a picture file into a buffer pair, as a document does. A picture the file holds only
// in part opens with a warning line, kept for the end of a run that succeeds.
void openPicture(const std::string& sFileName, cDIBSection& cPicture, cDIBSection& cWork,
                 std::vector<std::string>& warnings) {
    try {
        const std::string sWarning = OpenPictureFile(sFileName, cPicture);
        if (!sWarning.empty()) warnings.push_back(std::string(kProgram) + "warning: '" + sFileName + "': " + sWarning + '\n');
    } catch (const Error& e) {
        throw Error(e.Number(), e.Source(), "cannot read '" + sFileName + "': " + e.what());
    }
    if (!cPicture.HasPixels() || !cWork.Create(cPicture.Width(), cPicture.Height()))
        throw Error(errors::kOutOfMemory, kAppName, "cannot read '" + sFileName + "': there is not enough memory for it");
}

// A palette named without a folder that is not in the current folder is one of the
// program's own, so that palette=216ie.pal works wherever the batch runs from.
std::string findPalette(const std::string& sFile) {
    const std::filesystem::path sGiven(sFile);
    std::error_code ec;
    if (sGiven.has_parent_path() || std::filesystem::exists(std::filesystem::symlink_status(sGiven, ec))) return sFile;
    const std::filesystem::path sOwn = host::ProgramDataFile(sFile);
    return std::filesystem::exists(sOwn, ec) ? sOwn.string() : sFile;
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
        // Kernel files are part of the command: a malformed one is a usage error, found
        // before any picture is read.
        for (Step& step : o.steps) {
            if (step.pOperation->params == ParamKind::Kernel) step.args.kernel = ReadKernelFile(step.sFile);
            if (step.pOperation->params == ParamKind::Palette) step.args.sPaletteFile = findPalette(step.sFile);
        }
    } catch (const UsageError& e) {
        err << kProgram << e.what() << '\n';
        return 2;
    } catch (const Error& e) {
        err << kProgram << e.what() << '\n';
        return 1;
    }

    // A failed run prints its error alone: the warnings of the loads before it (a picture read
    // only in part, say) are printed only when the whole run succeeds.
    std::vector<std::string> warnings;
    BatchListener cListener(err, o.bProgress);
    auto failed = [&](const std::string& sMessage) {
        cListener.EndBar();
        err << kProgram << sMessage << '\n';
        return 1;
    };
    try {
        if (o.uSeed) {
            host::SeedRandom(*o.uSeed);
        } else {
            host::SeedRandomFromTimeOfDay();
        }
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(o.iThreads);
        cEngine.SetListener(&cListener);
        cDIBSection cPicture, cWork;
        openPicture(o.sInput, cPicture, cWork, warnings);

        for (Step& step : o.steps) {
            std::unique_ptr<cDIBSection> pSecond, pSecondWork;
            if (step.pOperation->params == ParamKind::Combine) {
                pSecond = std::make_unique<cDIBSection>();
                pSecondWork = std::make_unique<cDIBSection>();
                openPicture(step.sFile, *pSecond, *pSecondWork, warnings);
                step.args.combine.pSource1 = &cPicture;
                step.args.combine.pSource2 = pSecond.get();
            }
            cListener.Begin(step.sWord);
            const auto start = std::chrono::steady_clock::now();
            try {
                step.pOperation->run(*step.pOperation, OpTarget{cEngine, cPicture, cWork}, step.args);
            } catch (const Error& e) {
                throw Error(e.Number(), e.Source(), "'" + step.sWord + "': " + e.what());
            }
            if (o.bTime) err << timeLine(step.sWord, std::chrono::steady_clock::now() - start) << std::flush;
        }
        hostqt::SavePicture(cPicture, o.sOutput, hostqt::SaveFormatOfName(o.sOutput).value_or(hostqt::SaveFormat::Bitmap),
                            o.iQuality.value_or(hostqt::kDefaultQuality));
        for (const std::string& sWarning : warnings) err << sWarning;
    } catch (const Error& e) {
        return failed(e.what());
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    } catch (const std::exception& e) {
        return failed(e.what());   // the system's own faults (no thread to be had, say)
    }
    return 0;
}

}  // namespace tintorel::batch
