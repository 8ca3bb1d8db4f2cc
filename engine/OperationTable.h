#pragma once

// One declaration of each picture operation, shared by the workbench's menus, tintorel-batch
// and the tests, so that a menu command and its batch word run the same code on the same
// buffers. An operation's declaration names its batch word, its menu caption and place, its
// parameters (a plain struct, with the declared values it starts from and the form its values
// take on the command line) and the one function that runs it.
//
// A new operation is its worker, its run function and its entry in the table
// (OperationTable.cpp); a new kind of parameters is a struct here, joined to OperationParams,
// and, when a dialog asks for it, that dialog with its entry in shell/ParameterAskers.h.

#include <cassert>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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

// The parameters of each kind of operation.

// An operation without values of its own.
struct NoParams {
    friend bool operator==(const NoParams&, const NoParams&) = default;
};

// One of the engine's filters, by its type (any number: the engine refuses one it lacks).
struct FilterParams {
    std::int32_t lType = ToNumber(FilterType::Soften);
    friend bool operator==(const FilterParams&, const FilterParams&) = default;
};

struct NoiseParams {
    std::int32_t lPercent = 20;
    bool bRandom = false;
    friend bool operator==(const NoiseParams&, const NoiseParams&) = default;
};

// A hue on the scale -1 (magenta), 0 (red), 2 (green), 4 (blue) up to 5.
struct HueParams {
    float fHue = -1.0f;
    friend bool operator==(const HueParams&, const HueParams&) = default;
};

// The palette file, as the file system names it.
struct PaletteParams {
    std::string sFile;
    friend bool operator==(const PaletteParams&, const PaletteParams&) = default;
};

struct CombineParams {
    // A CombinationType number; anything else: the first source alone.
    std::int32_t lType = ToNumber(CombinationType::Add);
    const cDIBSection* pSource1 = nullptr;   // nullptr: the target's own picture
    const cDIBSection* pSource2 = nullptr;
    std::int32_t lMultiplier1 = 1, lOffset1 = 0, lMultiplier2 = 1, lOffset2 = 0;
    friend bool operator==(const CombineParams&, const CombineParams&) = default;
};

struct SizeParams {
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    friend bool operator==(const SizeParams&, const SizeParams&) = default;
};

// Any operation's parameters: exactly one of the structs above, the one its declaration holds.
using OperationParams =
    std::variant<NoParams, FilterParams, KernelParams, NoiseParams, HueParams, PaletteParams, CombineParams, SizeParams>;

// One field of an operation's value on the tintorel-batch command line, as in "noise=20,random":
// its name in --help and in messages, what it holds, the character that comes before it
// (none for the first), and the parameter it sets. A leading File field may hold the
// separator itself: the fields after it are counted from the end.
enum class FieldKind { File, Int, Decimal, Word };
struct ValueField {
    std::string_view name;       // "PERCENT", "W", "FILE"; for a Word field the word itself
    FieldKind kind;
    char separator = 0;          // ',' or 'x' before the field; 0 for the first
    bool bOptional = false;      // a trailing field that may be left out
    std::string_view what = {};  // the field in a sentence, "the hue"; "" for its name
    std::int32_t lMin = INT32_MIN, lMax = INT32_MAX;   // an Int field's range
    void (*setInt)(OperationParams&, std::int32_t) = nullptr;
    void (*setDecimal)(OperationParams&, float) = nullptr;
    void (*setWord)(OperationParams&, bool) = nullptr;              // true when the word is given
    void (*setText)(OperationParams&, std::string_view) = nullptr;  // a File field, beside the step's file
};

struct OperationInfo {
    std::string_view batchName;   // word on the tintorel-batch command line
    std::string_view menu;        // top-level menu caption, "" when no menu shows it
    std::string_view submenu;     // submenu caption, "" when the item sits in the menu itself
    std::string_view caption;     // the item's caption as the menu shows it
    OperationParams defaults;     // the declared values: which struct, and what it starts as
    void (*run)(OpTarget, const OperationParams&);   // takes the struct defaults holds
    bool bSeparatorBefore = false;   // the menu shows a separator line above the item
    std::span<const ValueField> value = {};   // the "=..." form on the command line; empty: none
    std::string_view help = {};      // the --help description; "" for the caption
    bool bBatch = true;              // false for what the batch has no word for
};

// An operation and the values it runs with: what a menu command or a batch word asked for,
// a value that can be kept and run again on the same or another picture.
class OperationCall {
public:
    OperationCall() = default;
    // With the declared values.
    explicit OperationCall(const OperationInfo& op) : m_pOperation(&op), m_params(op.defaults) {}
    // params holds the struct the declaration holds.
    OperationCall(const OperationInfo& op, OperationParams params) : m_pOperation(&op), m_params(std::move(params)) {
        assert(m_params.index() == op.defaults.index());
    }

    const OperationInfo& Operation() const { return *m_pOperation; }
    bool Empty() const { return m_pOperation == nullptr; }
    const OperationParams& Params() const { return m_params; }
    OperationParams& Params() { return m_params; }
    // The values as their struct; P is the struct the declaration holds.
    template <class P>
    const P& As() const { return std::get<P>(m_params); }
    template <class P>
    P& As() { return std::get<P>(m_params); }

    void Run(OpTarget t) const { m_pOperation->run(t, m_params); }

private:
    const OperationInfo* m_pOperation = nullptr;
    OperationParams m_params;
};

// An operation's --help description: its own, or its caption without the access key.
std::string HelpDescription(const OperationInfo& op);

std::span<const OperationInfo> operations();
const OperationInfo* findOperation(std::string_view batchName);   // nullptr when unknown

// The declared filter that runs filter type lType: the menu's entry for it, or for a type no
// menu offers the plain filter, which hands the type to the engine as it is. The custom type
// runs kernel, the user-defined one.
OperationCall FilterCall(std::int32_t lType, const KernelParams& kernel);

// The error raised when no buffer of a requested size can be made.
[[noreturn]] void ThrowCannotMakePicture(std::int32_t lWidth, std::int32_t lHeight);

}  // namespace tintorel
