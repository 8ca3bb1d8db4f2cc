#include "batch/many_pictures.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>

#include "batch/input_list.h"
#include "batch/job_count.h"
#include "batch/message_line.h"
#include "batch/output_names.h"
#include "batch/picture_chain.h"
#include "batch/picture_progress.h"
#include "host/core/Error.h"

namespace tintorel::batch {
namespace {

constexpr const char* kProgram = "tintorel-batch: ";

// A line made of one message: read and write failures name their file already, the others
// get the picture's name.
std::string failureLine(const std::string& sInput, const std::string& sMessage) {
    if (sMessage.starts_with("cannot ")) return kProgram + OneLine(sMessage) + '\n';
    return kProgram + ShownName(sInput) + ": " + OneLine(sMessage) + '\n';
}

bool usesNoise(const std::vector<Step>& steps) {
    for (const Step& step : steps)
        if (std::holds_alternative<NoiseParams>(step.call.Params())) return true;
    return false;
}

class PictureRun {
public:
    PictureRun(const Options& o, std::vector<std::string> inputs, std::vector<std::string> outputs, std::ostream& err)
        : m_o(o), m_inputs(std::move(inputs)), m_outputs(std::move(outputs)),
          m_format(*FindOutputFormat(o.sFormat)), m_progress(err, o.bProgress, m_inputs.size()),
          m_sums(o.steps.size()) {}

    // Runs the pictures from m_uNext on, iJobs at a time, on engines of iThreadsEach threads.
    void RunAll(int iJobs, int iThreadsEach) {
        std::vector<std::thread> threads;
        try {
            for (int i = 1; i < iJobs; ++i) threads.emplace_back([this, iThreadsEach] { work(iThreadsEach); });
        } catch (const std::system_error&) {
            // No more threads to be had: those that started, and this one, do the work.
        }
        work(iThreadsEach);
        for (std::thread& t : threads) t.join();
    }

    // Runs the next picture alone and returns its pixel count, 0 when it failed.
    std::int64_t RunFirst(int iThreads) {
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(iThreads);
        return runOne(m_uNext++, cEngine);
    }

    std::size_t Remaining() const { return m_inputs.size() - std::min(m_inputs.size(), m_uNext.load()); }

    // The --time sums and the count, the last lines; the exit code.
    int Finish() {
        m_progress.End();
        if (m_o.bTime)
            for (std::size_t i = 0; i < m_sums.size(); ++i) m_progress.Line(TimeLine(m_o.steps[i].sWord, m_sums[i]));
        const std::size_t uFailed = m_uFailed;
        m_progress.Line(kProgram + std::to_string(m_inputs.size() - uFailed) + " written, " + std::to_string(uFailed) +
                        " failed\n");
        return uFailed == 0 ? 0 : 1;
    }

private:
    void work(int iThreadsEach) {
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(iThreadsEach);
        for (std::size_t i = m_uNext++; i < m_inputs.size(); i = m_uNext++) runOne(i, cEngine);
    }

    std::int64_t runOne(std::size_t i, cImageProcessDIB& cEngine) {
        if (i >= m_inputs.size()) return 0;
        const std::string& sInput = m_inputs[i];
        m_progress.Started(sInput);
        std::vector<std::string> warnings;
        std::vector<std::chrono::steady_clock::duration> times(m_sums.size());
        std::int64_t lPixels = 0;
        std::string sFailure;
        try {
            makeFolderFor(m_outputs[i]);
            ChainHooks hooks;
            hooks.afterStep = [&](std::size_t uStep, std::chrono::steady_clock::duration d) { times[uStep] = d; };
            // Here "-" is a file of that name: standard input is the single-picture form's.
            lPixels = RunChain(sInput == "-" ? "./-" : sInput, m_outputs[i], m_format, m_o.iQuality.value_or(kDefaultOutputQuality), m_o.steps, cEngine, warnings, hooks);
        } catch (const Error& e) {
            sFailure = e.what();
        } catch (const std::bad_alloc&) {
            sFailure = "out of memory";
        } catch (const std::exception& e) {
            sFailure = e.what();
        }
        if (sFailure.empty()) {
            for (std::string& sWarning : warnings) {
                if (sWarning.ends_with('\n')) sWarning.pop_back();
                m_progress.Line(OneLine(sWarning) + '\n');
            }
            const std::lock_guard lock(m_sumsMutex);
            for (std::size_t s = 0; s < times.size(); ++s) m_sums[s] += times[s];
        } else {
            ++m_uFailed;
            m_progress.Line(failureLine(sInput, sFailure));
            lPixels = 0;
        }
        m_progress.Finished();
        return lPixels;
    }

    // The output's folders, made one run at a time, since two pictures may share them.
    void makeFolderFor(const std::string& sOutput) {
        const std::filesystem::path folder = std::filesystem::path(sOutput).parent_path();
        if (folder.empty()) return;
        const std::lock_guard lock(m_folderMutex);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw Error(errors::kPathNotFound, kAppName, "cannot write '" + sOutput + "': " + ec.message());
    }

    const Options& m_o;
    const std::vector<std::string> m_inputs, m_outputs;
    const OutputFormat& m_format;
    PictureProgress m_progress;
    std::atomic<std::size_t> m_uNext{0}, m_uFailed{0};
    std::mutex m_sumsMutex, m_folderMutex;
    std::vector<std::chrono::steady_clock::duration> m_sums;
};

}  // namespace

int RunManyPictures(const Options& o, std::ostream& err) {
    std::vector<std::string> inputs = o.inputs;
    if (o.sFilesFrom) {
        std::vector<std::string> listed = ReadInputNames(*o.sFilesFrom, o.bNulSeparated);
        inputs.insert(inputs.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    std::vector<std::string> outputs = OutputPaths(inputs, *o.sInto, o.sFormat);
    PictureRun run(o, std::move(inputs), std::move(outputs), err);

    // Unless --jobs says, the first picture goes alone, on every thread: its size decides how
    // many go at once after it. With a seed, noise repeats only when the pictures take their
    // streams in turn.
    const unsigned uCores = UsableCores();
    int iJobs = o.iJobs;
    if (iJobs == 0 && o.uSeed && usesNoise(o.steps)) iJobs = 1;
    if (iJobs == 0) {
        const std::int64_t lPixels = run.RunFirst(o.iThreads);
        iJobs = DefaultJobCount(lPixels, uCores, PhysicalMemoryBytes(), run.Remaining());
    }
    run.RunAll(iJobs, ThreadsPerJob(o.iThreads, uCores, iJobs));
    return run.Finish();
}

}  // namespace tintorel::batch
