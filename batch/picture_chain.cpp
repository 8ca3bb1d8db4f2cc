#include "batch/picture_chain.h"

#include <atomic>
#include <memory>

#include "batch/standard_streams.h"
#include "host/core/Error.h"
#include "host/core/seams.h"
#include "pixel/picture_file.h"

namespace tintorel::batch {
namespace {

constexpr const char* kProgram = "tintorel-batch: ";

std::atomic<PictureDecoder> g_decode{nullptr};

// Standard input is read once, whole, and decoded from memory: it can't be opened by name
// again, nor looked at before it is read.
std::string openStandardInput(cDIBSection& cPicture) {
    const PictureDecoder decode = g_decode;
    if (decode == nullptr) throw Error(errors::kInvalidPicture, kAppName, "no picture decoder is available");
    const host::PlainBitmap cPlain = decode(ReadStandardInput(static_cast<std::size_t>(host::kMaxPicturePixels) * 8));
    const host::Picture picture(host::CreateBitmapFromPlain(cPlain), cPlain.sWarning);
    if (picture.Handle() == 0) throw Error(errors::kOutOfMemory, kAppName, "Out of memory");
    cPicture.CreateFromPicture(picture);
    return picture.Warning();
}

// Opens a picture into a buffer pair, as a document does. A picture the file holds only in
// part opens with a warning line, kept for the end of a run that succeeds. Only the chain's
// input may be standard input; a second picture named "-" is a file of that name.
void openPicture(const std::string& sFileName, bool bMayBeStandardInput, cDIBSection& cPicture, cDIBSection& cWork,
                 std::vector<std::string>& warnings) {
    const bool bStandardInput = bMayBeStandardInput && sFileName == "-";
    const std::string sName = bStandardInput ? std::string("standard input") : "'" + sFileName + "'";
    try {
        const std::string sWarning = bStandardInput ? openStandardInput(cPicture) : OpenPictureFile(sFileName, cPicture);
        if (!sWarning.empty()) warnings.push_back(std::string(kProgram) + "warning: " + sName + ": " + sWarning + '\n');
    } catch (const Error& e) {
        throw Error(e.Number(), e.Source(), "cannot read " + sName + ": " + e.what());
    }
    if (!cPicture.HasPixels() || !cWork.Create(cPicture.Width(), cPicture.Height()))
        throw Error(errors::kOutOfMemory, kAppName, "cannot read " + sName + ": there is not enough memory for it");
}

}  // namespace

void SetPictureDecoder(PictureDecoder decode) { g_decode = decode; }

std::int64_t RunChain(const std::string& sInput, const std::string& sOutput, const OutputFormat& format, int iQuality,
              const std::vector<Step>& steps, cImageProcessDIB& cEngine, std::vector<std::string>& warnings,
              const ChainHooks& hooks) {
    cDIBSection cPicture, cWork;
    openPicture(sInput, true, cPicture, cWork, warnings);
    const std::int64_t lPixels = std::int64_t{cPicture.Width()} * cPicture.Height();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        OperationCall call = step.call;
        std::unique_ptr<cDIBSection> pSecond, pSecondWork;
        if (auto* pCombine = std::get_if<CombineParams>(&call.Params())) {
            pSecond = std::make_unique<cDIBSection>();
            pSecondWork = std::make_unique<cDIBSection>();
            openPicture(step.sFile, false, *pSecond, *pSecondWork, warnings);
            pCombine->pSource1 = &cPicture;
            pCombine->pSource2 = pSecond.get();
        }
        if (hooks.beforeStep) hooks.beforeStep(step);
        const auto start = std::chrono::steady_clock::now();
        try {
            call.Run(OpTarget{cEngine, cPicture, cWork});
        } catch (const Error& e) {
            throw Error(e.Number(), e.Source(), "'" + step.sWord + "': " + e.what());
        }
        if (hooks.afterStep) hooks.afterStep(i, std::chrono::steady_clock::now() - start);
    }
    WritePicture(cPicture, format, iQuality, sOutput);
    return lPixels;
}

std::string TimeLine(const std::string& sWord, std::chrono::steady_clock::duration elapsed) {
    const auto lTenths = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 100;
    return sWord + ' ' + std::to_string(lTenths / 10) + '.' + std::to_string(lTenths % 10) + " ms\n";
}

}  // namespace tintorel::batch
