#pragma once

// One table of the picture operations, shared by the workbench's menus, tintorel-batch and
// the tests, so that a menu command and its batch word run the same code on the same buffers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Kernel.h"
#include "engine/cImageProcessDIB.h"

namespace tintorel {

// What an operation works on: the picture's engine and its two buffers. An operation that
// makes a new picture (resample, combine) replaces both buffers' contents and sizes.
struct OpTarget {
    cImageProcessDIB& engine;
    cDIBSection& picture;
    cDIBSection& work;
};

// A user-defined kernel and the weight that divides its sum, as the custom-filter editor and
// a kernel file give them.
struct KernelParams {
    Kernel cKernel;
    std::int32_t lWeight = 0;
};

struct NoiseParams {
    std::int32_t lPercent = 20;
    bool bRandom = false;
};

struct CombineParams {
    // 1: add with multipliers and offsets, 2: darkest, 3: lightest, anything else: the
    // first source alone.
    std::int32_t lType = 1;
    const cDIBSection* pSource1 = nullptr;   // nullptr: the target's own picture
    const cDIBSection* pSource2 = nullptr;
    std::int32_t lMultiplier1 = 1, lOffset1 = 0, lMultiplier2 = 1, lOffset2 = 0;
};

struct SizeParams {
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
};

struct OpArgs {
    KernelParams kernel;
    NoiseParams noise;
    float fHue = 0.0f;
    std::string sPaletteFile;
    CombineParams combine;
    SizeParams size;
};

enum class ParamKind { None, Kernel, Noise, Hue, Palette, Combine, Size };

struct OperationInfo {
    std::string_view batchName;   // word on the tintorel-batch command line
    std::string_view menu;        // top-level menu caption, "" for a batch-only variant
    std::string_view submenu;     // submenu caption, "" when the item sits in the menu itself
    std::string_view caption;     // the item's caption as the menu shows it
    std::int32_t filterType;      // engine filter type, 0 when the entry isn't a filter
    ParamKind params;             // which dialog, or which "=args" form, supplies parameters
    void (*run)(const OperationInfo&, OpTarget, const OpArgs&);
    bool bSeparatorBefore = false;   // the menu shows a separator line above the item
};

std::span<const OperationInfo> operations();
const OperationInfo* findOperation(std::string_view batchName);   // nullptr when unknown

// The error raised when no buffer of a requested size can be made.
[[noreturn]] void ThrowCannotMakePicture(std::int32_t lWidth, std::int32_t lHeight);

}  // namespace tintorel
