/*
 * Parses an operation word by the value form its table entry declares, and writes the same forms
 * out for --help and for error messages. The word is split at its first '=', the name is looked
 * up, the value is cut into one text per field, and each text is checked, converted and handed to
 * the field's setter on the step's own parameters. The table thus decides what is accepted, and a
 * new field kind needs a case in the parsing switch.
 */
#include "batch/operation_words.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "batch/arguments.h"
#include "host/core/quoted_field.h"

namespace tintorel::batch {

namespace {

void appendField(std::string& s, const ValueField& f) {
    // A separator is stored with the field that follows it, 0 standing for none: in WxH the 'x'
    // belongs to H.
    if (f.separator != 0) s.push_back(f.separator);
    s.append(f.name);
}

// "=PERCENT", "=PERCENT,random": the value's form without or with its optional fields.
std::string formText(std::span<const ValueField> fields, bool bWithOptional) {
    std::string s = "=";
    for (const ValueField& f : fields)
        if (!f.bOptional || bWithOptional) appendField(s, f);
    return s;
}

// The form as --help writes it: "=PERCENT[,random]", "=WxH", "=FILE,M1,O1,M2,O2".
std::string helpForm(std::span<const ValueField> fields) {
    if (fields.empty()) return {};
    std::string s = "=";
    for (const ValueField& f : fields) {
        // The separator goes inside the bracket with its field, since the two are left out
        // together.
        if (f.bOptional) s.push_back('[');
        appendField(s, f);
        if (f.bOptional) s.push_back(']');
    }
    return s;
}

// Shows the form without its optional fields and, if it has some, the full form after "or":
// expected NAME=PERCENT or NAME=PERCENT,random.
[[noreturn]] void throwForm(const std::string& sWhere, std::string_view sName, std::span<const ValueField> fields) {
    std::string sExpected = std::string(sName) + formText(fields, false);
    const bool bOptional = std::any_of(fields.begin(), fields.end(), [](const ValueField& f) { return f.bOptional; });
    if (bOptional) sExpected += " or " + std::string(sName) + formText(fields, true);
    throw UsageError(sWhere + ": expected " + sExpected);
}

// Cuts the value into one text per field (nullopt for an optional field left out), by the
// declared separators: from the left, or, after a leading File field, from the right, so
// that the file's name may hold the separator.
std::vector<std::optional<std::string_view>> cutFields(std::string_view sValue, std::span<const ValueField> fields,
                                                       const std::string& sWhere, std::string_view sName) {
    std::vector<std::optional<std::string_view>> parts(fields.size());
    // The fields after the file are taken off the end, last one first. For FILE,M1,O1,M2,O2 the
    // value b,1.bmp,1,0,1,0 gives O2 = 0, M2 = 1, O1 = 0 and M1 = 1, and leaves b,1.bmp as the
    // file. Each separator must be found, so no field can be left out in this form.
    if (fields.size() > 1 && fields[0].kind == FieldKind::File) {
        std::string_view sRest = sValue;
        for (std::size_t i = fields.size() - 1; i > 0; --i) {
            const auto uAt = sRest.rfind(fields[i].separator);
            if (uAt == std::string_view::npos) throwForm(sWhere, sName, fields);
            parts[i] = sRest.substr(uAt + 1);
            sRest = sRest.substr(0, uAt);
        }
        parts[0] = sRest;
        return parts;
    }
    std::string_view sRest = sValue;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The last field takes all that remains, further separators included: 3x4x5 read as WxH
        // gives W the text 3 and H the text 4x5.
        if (i + 1 == fields.size()) {
            parts[i] = sRest;
            break;
        }
        const auto uAt = sRest.find(fields[i + 1].separator);
        if (uAt == std::string_view::npos) {
            // A missing separator is a fault when the next field is required. Otherwise this field
            // takes the rest and the later ones stay nullopt: 50 for PERCENT[,random] fills
            // PERCENT only.
            if (!fields[i + 1].bOptional) throwForm(sWhere, sName, fields);
            parts[i] = sRest;
            break;
        }
        parts[i] = sRest.substr(0, uAt);
        sRest = sRest.substr(uAt + 1);
    }
    // A Word field that was given must match its declared name exactly, letter case included.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (parts[i] && fields[i].kind == FieldKind::Word && *parts[i] != fields[i].name) throwForm(sWhere, sName, fields);
    return parts;
}

}  // namespace

// Reads an operation word by its operation's declared value form.
Step ParseOperationWord(const std::string& sArg) {
    Step step;
    step.sWord = sArg;
    // Only the first '=' splits the word, so a file name in the value may hold others. Without
    // one, uEquals is npos and the substr below takes the whole word as the name.
    const auto uEquals = sArg.find('=');
    const std::string sName = sArg.substr(0, uEquals);
    const bool bHasValue = uEquals != std::string::npos;
    const std::string sValue = bHasValue ? sArg.substr(uEquals + 1) : std::string();
    const OperationInfo* pOperation = findOperation(sName);
    const std::string sWhere = host::QuotedField(sArg);
    // An operation that is in the table but not marked for batch use is reported as unknown, and
    // --help leaves it out as well.
    if (pOperation == nullptr || !pOperation->bBatch)
        throw UsageError("unknown operation " + host::QuotedField(sArg) + " (see --help)");
    step.call = OperationCall(*pOperation);
    const std::span<const ValueField> fields = pOperation->value;
    if (fields.empty()) {
        if (bHasValue) throw UsageError(sWhere + ": " + sName + " takes no value");
        return step;
    }
    // An empty value, as in "hue=", counts as no value, so cutFields gets at least one character.
    if (!bHasValue || sValue.empty()) throw UsageError(sWhere + ": " + sName + " needs a value (see --help)");
    const auto parts = cutFields(sValue, fields, sWhere, sName);
    OperationParams& a = step.call.Params();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ValueField& f = fields[i];
        // A field left out reads as an empty text here; the Word case asks parts[i] itself whether
        // it was given.
        const std::string_view sText = parts[i].value_or(std::string_view());
        switch (f.kind) {
            case FieldKind::File:
                if (sText.empty()) throw UsageError(sWhere + ": " + std::string(f.what) + " is missing");
                // The name is kept for whoever opens the file later. A File field may have no
                // setText, unlike the other kinds, whose setters are called unchecked.
                step.sFile = sText;
                if (f.setText != nullptr) f.setText(a, sText);
                break;
            case FieldKind::Int: {
                const auto v = ParseInt32(sText);
                // The test for a failed parse comes first, as *v may be read only when there is a
                // number. Both bounds are inclusive.
                if (!v || *v < f.lMin || *v > f.lMax)
                    throw UsageError(sWhere + ": " + std::string(f.name) + " must be a whole number within 32 bits, not " +
                                     host::QuotedField(sText));
                f.setInt(a, *v);
                break;
            }
            case FieldKind::Decimal: {
                const auto v = ParseDecimal(sText);
                if (!v) throw UsageError(sWhere + ": " + std::string(f.what) + " must be a decimal number, not " +
                                         host::QuotedField(sText));
                f.setDecimal(a, *v);
                break;
            }
            // The word carries no value of its own, so its setter is told only whether it was
            // given, and is called in both cases.
            case FieldKind::Word: f.setWord(a, parts[i].has_value()); break;
        }
    }
    return step;
}

std::string OperationsHelp() {
    std::string s;
    for (const OperationInfo& op : operations()) {
        if (!op.bBatch) continue;
        std::string sForm = std::string(op.batchName) + helpForm(op.value);
        // Descriptions line up at column 26 of the form: one of 6 characters gets 20 spaces. From
        // 25 characters on, a single space keeps the two apart.
        sForm.resize(std::max<std::size_t>(sForm.size() + 1, 26), ' ');
        s += "  " + sForm + HelpDescription(op) + "\n";
    }
    s += "\n"
         "Numbers: M1, O1, M2, O2, PERCENT, W and H are whole numbers within 32 bits; HUE is a decimal\n"
         "number on the scale -1 (magenta), 0 (red), 2 (green), 4 (blue) up to 5.\n"
         "\n"
         "Palette file: a FILE named without a folder that is not in the current folder is taken from\n"
         "the program's own files, so palette=216ie.pal maps onto the workbench's Internet Explorer\n"
         "256 colour palette.\n"
         "\n"
         "Kernel file: the first line is the weight, then 2a+1 lines of 2a+1 integers separated by\n"
         "white space, for a size 2a+1 of 3, 5, 7 or 9. Item j of line k (both counted from 0) is\n"
         "the kernel value at horizontal offset k - a and vertical offset j - a (rows upwards on\n"
         "screen), as in the custom-filter editor's grid. A weight of 0 uses the sum as it is.\n"
         "\n";
    return s;
}

}  // namespace tintorel::batch
