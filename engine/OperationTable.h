#pragma once

// One table of the picture operations, shared by the workbench's menus, tintorel-batch and
// the tests, so that a menu command and its batch word run the same code on the same buffers.

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Kernel.h"
#include "engine/cImageProcessDIB.h"

namespace tintorel {

// What an operation works on: the picture's engine and its two buffers. An operation that
// makes a new picture (resample, combine) replaces both buffers' contents and sizes. Stopped
// by the engine's stop request, an operation leaves the picture part written, except a
// resample, and a combination that makes new buffers: they leave both buffers their sizes and
// the picture its pixels.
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
    // A CombinationType number; anything else: the first source alone.
    std::int32_t lType = ToNumber(CombinationType::Add);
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

// One field of an operation's value on the tintorel-batch command line, as in "noise=20,random":
// its name in --help and in messages, what it holds, the character that comes before it
// (none for the first), and where its value goes. A leading File field may hold the
// separator itself: the fields after it are counted from the end.
enum class FieldKind { File, Int, Decimal, Word };
struct ValueField {
    std::string_view name;       // "PERCENT", "W", "FILE"; for a Word field the word itself
    FieldKind kind;
    char separator = 0;          // ',' or 'x' before the field; 0 for the first
    bool bOptional = false;      // a trailing field that may be left out
    std::string_view what = {};  // the field in a sentence, "the hue"; "" for its name
    std::int32_t lMin = INT32_MIN, lMax = INT32_MAX;   // an Int field's range
    void (*setInt)(OpArgs&, std::int32_t) = nullptr;
    void (*setDecimal)(OpArgs&, float) = nullptr;
    void (*setWord)(OpArgs&, bool) = nullptr;              // true when the word is given
    void (*setText)(OpArgs&, std::string_view) = nullptr;  // a File field, beside the step's file
};

struct OperationInfo {
    std::string_view batchName;   // word on the tintorel-batch command line
    std::string_view menu;        // top-level menu caption, "" for a batch-only variant
    std::string_view submenu;     // submenu caption, "" when the item sits in the menu itself
    std::string_view caption;     // the item's caption as the menu shows it
    std::int32_t filterType;      // engine filter type, 0 when the entry isn't a filter
    ParamKind params;             // which dialog, or which "=args" form, supplies parameters
    void (*run)(const OperationInfo&, OpTarget, const OpArgs&);
    bool bSeparatorBefore = false;   // the menu shows a separator line above the item
    std::span<const ValueField> value = {};   // the "=..." form on the command line; empty: none
    std::string_view help = {};      // the --help description; "" for the caption
    bool bBatch = true;              // false for a menu command the batch names by its kinds
};

// An operation's --help description: its own, or its caption without the access key.
std::string HelpDescription(const OperationInfo& op);

std::span<const OperationInfo> operations();
const OperationInfo* findOperation(std::string_view batchName);   // nullptr when unknown

// The error raised when no buffer of a requested size can be made.
[[noreturn]] void ThrowCannotMakePicture(std::int32_t lWidth, std::int32_t lHeight);

}  // namespace tintorel
