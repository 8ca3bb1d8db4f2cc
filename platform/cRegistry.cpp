/*
 * Reads, writes, deletes and lists registry-style settings as transactions on the SQLite store,
 * and turns store failures into defaults, empty lists or numbered errors. An operation wraps its
 * store calls in a lambda and hands it to runOnStore, which uses either a connection of its own or
 * the batch that RunBatch opened. The address and the value type are member state that must be set
 * before the call; Value and CreateEXEAssociation also change parts of it. A store failure inside
 * a batch marks the batch as failed, and runOnStore then refuses every later operation until the
 * batch ends.
 */
#include "platform/cRegistry.h"

#include "platform/SettingsDatabase.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <type_traits>
#include <utility>

namespace tintorel {

namespace detail {

// The open transaction of a Transact or Snapshot call.
struct RegistryBatch {
    bool bWrite = false;
    std::unique_ptr<SettingsDatabase> pDb;   // null when the store could not be opened
    // Set by the first store failure: after it nothing more is written and nothing is
    // committed, because the reads the caller based its writes on may have given defaults.
    bool bFailed = false;
    // Text of the error that RunBatch raises when the batch failed or its commit fails. SetValue
    // replaces it before each attempt, so it names the last write tried, not necessarily the one
    // that broke the batch.
    std::string sLastWriteDescription;
};

}  // namespace detail

namespace {

using detail::SettingsDatabase;
using detail::StoreFailure;
using Access = SettingsDatabase::Access;

// A write that the store's model refuses (a type code the store does not write).
struct WriteRefused {};

std::string source() {
    return ErrorSource(".cRegistry");
}

// Error texts print the root as the signed number, while the store looks it up by the unsigned
// one: -2147483647 becomes 0x80000001.
std::uint32_t rootOf(std::int32_t eKey) {
    return static_cast<std::uint32_t>(eKey);
}

// Runs fnStep (which returns a value) on the store: on a connection of its own that is
// committed at the end, or on the open batch, where a write is a step that is undone alone
// when it fails.
template <class Fn>
auto runOnStore(detail::RegistryBatch* pBatch, Access eAccess, Fn&& fnStep) {
    // If fnStep or Commit throws, the destructor of cDb rolls the transaction back, so a single
    // operation lands whole or not at all.
    if (pBatch == nullptr) {
        SettingsDatabase cDb(eAccess);
        auto result = fnStep(cDb);
        cDb.Commit();
        return result;
    }
    // Covers a batch whose store never opened as well as one that failed later. Callers see the
    // same StoreFailure as for a locked store, so reads go on giving defaults and writes go on
    // raising.
    if (pBatch->bFailed || !pBatch->pDb) throw StoreFailure("the settings store is not available");
    SettingsDatabase& cDb = *pBatch->pDb;
    // Thrown before any step begins and without setting bFailed, so later reads in the same
    // snapshot still work.
    if (eAccess == Access::Write && !pBatch->bWrite) throw StoreFailure("a write inside a read-only view");
    if (eAccess == Access::Read) {
        try {
            return fnStep(cDb);
        } catch (const StoreFailure&) {
            // A failed read also dooms a write batch: the caller may already be computing its next
            // write from a default that stood in for the real value.
            pBatch->bFailed = true;
            throw;
        }
    }
    try {
        cDb.BeginStep();
        auto result = fnStep(cDb);
        cDb.EndStep();
        return result;
    } catch (const StoreFailure&) {
        cDb.UndoStep();
        pBatch->bFailed = true;
        throw;
    } catch (...) {
        // The store itself is sound here and only this operation was refused, for example by
        // WriteRefused. The batch stays usable, so a caller that catches the error inside fnWork
        // can go on and still have its other writes committed.
        cDb.UndoStep();
        throw;
    }
}

// A "%" with a second "%" at least two characters (code points) further on.
bool holdsExpandableReference(std::string_view sText) {
    const std::vector<std::size_t> starts = CodePointStarts(sText);
    // The value starts.size() means no "%" has been seen yet. Remembering just the first one is
    // enough, since any later "%" is at least as far from it as from one in between. "a%%" has
    // them at 1 and 2 and gives false; "%A%" has them at 0 and 2 and gives true.
    std::size_t iFirst = starts.size();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (sText[starts[i]] != '%') continue;
        if (iFirst == starts.size()) {
            iFirst = i;
        } else if (i >= iFirst + 2) {
            return true;
        }
    }
    return false;
}

// Replaces each %NAME% by the value of the environment variable NAME. A name that is not
// set stays as written, and its closing "%" may open the next reference.
std::string expandEnvironment(std::string_view sText) {
    std::string sResult;
    std::size_t iPos = 0;
    while (iPos < sText.size()) {
        const std::size_t iOpen = sText.find('%', iPos);
        if (iOpen == std::string_view::npos) break;
        const std::size_t iClose = sText.find('%', iOpen + 1);
        if (iClose == std::string_view::npos) break;
        sResult.append(sText.substr(iPos, iOpen - iPos));
        const std::string sName(sText.substr(iOpen + 1, iClose - iOpen - 1));
        // An empty name, as in "%%", is never looked up and counts as not set.
        const char* sValue = sName.empty() ? nullptr : std::getenv(sName.c_str());
        if (sValue != nullptr) {
            // The inserted text goes straight to the result and the scan resumes after the closing
            // "%", so references inside a variable's value are not expanded in turn.
            sResult += sValue;
            iPos = iClose + 1;
        } else {
            // Copies the opening "%" and the name but leaves the closing "%" for the next round.
            // With X unset and Y set to "v", "%X%Y%" first yields "%X" and then reads "%Y%" as a
            // reference, giving "%Xv".
            sResult.append(sText.substr(iOpen, iClose - iOpen));
            iPos = iClose;
        }
    }
    // Reached with no complete reference left. It copies the rest, including a lone "%", exactly
    // as written.
    sResult.append(sText.substr(iPos));
    return sResult;
}

// Needs at least four bytes, since the indexes are not checked; Value tests the size first. The
// bytes 01 02 00 00 give 1 + 2 * 256 = 513.
std::int32_t littleEndian32(const std::vector<std::uint8_t>& yData) {
    const std::uint32_t uBits = static_cast<std::uint32_t>(yData[0]) | (static_cast<std::uint32_t>(yData[1]) << 8) |
                                (static_cast<std::uint32_t>(yData[2]) << 16) |
                                (static_cast<std::uint32_t>(yData[3]) << 24);
    return static_cast<std::int32_t>(uBits);
}

// Works on unsigned bits so that the right shifts bring in zeros for negative numbers too. The
// big-endian bytes 00 00 00 05 arrive from littleEndian32 as 0x05000000 and leave as 5.
std::int32_t swapEndian(std::int32_t lValue) {
    const auto uBits = static_cast<std::uint32_t>(lValue);
    return static_cast<std::int32_t>((uBits >> 24) | ((uBits >> 8) & 0x0000FF00u) | ((uBits << 8) & 0x00FF0000u) |
                                     (uBits << 24));
}

std::string textOfString(const std::vector<std::uint8_t>& yData) {
    // Everything but the last byte, the terminator. A value with no bytes at all (never
    // written by this store) reads as "".
    if (yData.empty()) return {};
    return std::string(yData.begin(), yData.end() - 1);
}

}  // namespace

// The special members are defaulted here and not in the header because unique_ptr can delete a
// RegistryBatch only where that type is complete.
cRegistry::cRegistry() = default;
cRegistry::~cRegistry() = default;
cRegistry::cRegistry(cRegistry&&) noexcept = default;
cRegistry& cRegistry::operator=(cRegistry&&) noexcept = default;

std::string cRegistry::WriteFailureDescription(const SettingValue& vValue) const {
    return "Failed to set registry value Key: '" + std::to_string(m_eClassKey) + "',Section: '" + m_sSectionKey +
           "',Key: '" + m_sValueKey + "' to value: '" + vValue.ToDisplayText() + "'";
}

bool cRegistry::KeyExists() const {
    try {
        // FindKey answers kEmptyRoot for a root that holds nothing yet, and that still counts as a
        // value, so such a root exists. Although the method is const, a store failure here marks
        // the open batch as failed.
        return runOnStore(m_pBatch.get(), Access::Read, [&](SettingsDatabase& cDb) {
            return cDb.FindKey(rootOf(m_eClassKey), m_sSectionKey).has_value();
        });
    } catch (const StoreFailure&) {
        return false;
    }
}

bool cRegistry::CreateKey() {
    try {
        return runOnStore(m_pBatch.get(), Access::Write, [&](SettingsDatabase& cDb) {
            cDb.CreateKey(rootOf(m_eClassKey), m_sSectionKey);
            return true;
        });
    } catch (const StoreFailure&) {
        throw Error(errors::kRegistryKey, source(), "Failed to create registry Key: '" + m_sSectionKey);
    }
}

bool cRegistry::DeleteKey() {
    bool bDeleted = false;
    try {
        // False covers a missing key, a root and a key that still has sub-keys; all of them end in
        // the same error as a store failure.
        bDeleted = runOnStore(m_pBatch.get(), Access::Write, [&](SettingsDatabase& cDb) {
            return cDb.DeleteKey(rootOf(m_eClassKey), m_sSectionKey);
        });
    } catch (const StoreFailure&) {
        bDeleted = false;
    }
    if (!bDeleted) {
        throw Error(errors::kRegistryKey, source(),
                    "Failed to delete registry Key: '" + std::to_string(m_eClassKey) + "',Section: '" + m_sSectionKey);
    }
    return true;
}

bool cRegistry::DeleteValue() {
    enum class Outcome { Deleted, NoKey, NoValue };
    // The two failures are told apart only to choose the error text; both raise kRegistryKey.
    // Neither a missing key nor a missing value marks an open batch as failed.
    Outcome eOutcome = Outcome::NoKey;
    try {
        eOutcome = runOnStore(m_pBatch.get(), Access::Write, [&](SettingsDatabase& cDb) {
            const auto lKey = cDb.FindKey(rootOf(m_eClassKey), m_sSectionKey);
            if (!lKey) return Outcome::NoKey;
            return cDb.DeleteValue(*lKey, m_sValueKey) ? Outcome::Deleted : Outcome::NoValue;
        });
    } catch (const StoreFailure&) {
        // The store could not be opened for writing: the key cannot be opened to delete from.
        eOutcome = Outcome::NoKey;
    }
    const std::string sWhere = std::to_string(m_eClassKey) + "',Section: '" + m_sSectionKey;
    if (eOutcome == Outcome::NoKey) {
        throw Error(errors::kRegistryKey, source(), "Failed to open key '" + sWhere + "' for delete access");
    }
    if (eOutcome == Outcome::NoValue) {
        throw Error(errors::kRegistryKey, source(), "Failed to delete registry Key: '" + sWhere + "',Key: '" + m_sValueKey);
    }
    return true;
}

// A successful read overwrites ValueType, and the next SetValue follows it. After reading a
// REG_MULTI_SZ or REG_NONE value, a write is refused unless ValueType is set again.
SettingValue cRegistry::Value() {
    std::optional<detail::StoredValue> stored;
    try {
        stored = runOnStore(m_pBatch.get(), Access::Read, [&](SettingsDatabase& cDb) {
            std::optional<detail::StoredValue> found;
            if (const auto lKey = cDb.FindKey(rootOf(m_eClassKey), m_sSectionKey)) found = cDb.ReadValue(*lKey, m_sValueKey);
            return found;
        });
    } catch (const StoreFailure&) {
        return m_vDefault;
    }
    if (!stored) return m_vDefault;

    // The store keeps the type code unsigned, while the REG_ constants are signed.
    const auto eStoredType = static_cast<std::int32_t>(stored->lType);
    switch (eStoredType) {
        case REG_SZ:
        case REG_MULTI_SZ:
            m_eValueType = eStoredType;
            return textOfString(stored->yData);
        case REG_EXPAND_SZ:
            m_eValueType = eStoredType;
            return expandEnvironment(textOfString(stored->yData));
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN: {
            // Only four bytes make a 32-bit integer; any other size cannot be read.
            if (stored->yData.size() != 4) return m_vDefault;
            m_eValueType = eStoredType;
            const std::int32_t lNumber = littleEndian32(stored->yData);
            return eStoredType == REG_DWORD ? lNumber : swapEndian(lNumber);
        }
        default: {
            m_eValueType = eStoredType;
            SettingValue::Bytes yArray = std::move(stored->yData);
            yArray.push_back(0);   // indexed 0 to n: one element more than the stored bytes
            return yArray;
        }
    }
}

void cRegistry::SetValue(const SettingValue& vValue) {
    const std::string sFailure = WriteFailureDescription(vValue);
    if (m_pBatch) m_pBatch->sLastWriteDescription = sFailure;
    // Lives outside the lambda so that the handler can tell how far the write got: a failure
    // before the key was open raises kRegistryKey, a later one, including a failed commit of a
    // single operation, raises kRegistrySetValue.
    bool bKeyOpen = false;
    try {
        runOnStore(m_pBatch.get(), Access::Write, [&](SettingsDatabase& cDb) {
            const std::int64_t lKey = cDb.CreateKey(rootOf(m_eClassKey), m_sSectionKey);
            bKeyOpen = true;
            switch (m_eValueType) {
                case REG_SZ:
                case REG_EXPAND_SZ: {
                    const std::string sText = vValue.ToString();
                    std::vector<std::uint8_t> yData(sText.begin(), sText.end());
                    // Value drops the last byte of a string, so this terminator must be written
                    // even for empty text, which is stored as a single 0.
                    yData.push_back(0);
                    // The text decides the type, whichever of the two string types was asked for:
                    // "100%" is stored as REG_SZ, "%A%" as REG_EXPAND_SZ.
                    cDb.WriteValue(lKey, m_sValueKey, holdsExpandableReference(sText) ? REG_EXPAND_SZ : REG_SZ, yData);
                    break;
                }
                case REG_BINARY: {
                    const auto* pBytes = vValue.AsBytes();
                    // Throwing from inside the step also undoes the key created above, so a
                    // refused value leaves no new key behind.
                    if (pBytes == nullptr) throw Error(errors::kRegistryKey, source(), "");
                    cDb.WriteValue(lKey, m_sValueKey, REG_BINARY, *pBytes);
                    break;
                }
                case REG_DWORD:
                case REG_DWORD_BIG_ENDIAN:
                    // Stored little-endian as REG_DWORD whichever of the two was named. A
                    // value that is not an integer writes nothing and is not an error.
                    if (const auto lNumber = vValue.AsInteger()) {
                        // Unsigned bits make the shifts well defined for negative numbers; the
                        // narrowing casts keep the low eight bits of each. 513 is stored as 01 02
                        // 00 00. When this block is skipped, the key created above is still kept.
                        const auto uBits = static_cast<std::uint32_t>(*lNumber);
                        cDb.WriteValue(lKey, m_sValueKey, REG_DWORD,
                                       {static_cast<std::uint8_t>(uBits), static_cast<std::uint8_t>(uBits >> 8),
                                        static_cast<std::uint8_t>(uBits >> 16), static_cast<std::uint8_t>(uBits >> 24)});
                    }
                    break;
                default:
                    throw WriteRefused{};
            }
            return true;
        });
    } catch (const StoreFailure&) {
        throw Error(bKeyOpen ? errors::kRegistrySetValue : errors::kRegistryKey, source(), sFailure);
    } catch (const WriteRefused&) {
        throw Error(errors::kRegistrySetValue, source(), sFailure);
    }
}

bool cRegistry::EnumerateValues(std::vector<std::string>& sKeyNames, std::int32_t& iKeyCount) {
    sKeyNames.clear();
    iKeyCount = 0;
    try {
        sKeyNames = runOnStore(m_pBatch.get(), Access::Read, [&](SettingsDatabase& cDb) {
            const auto lKey = cDb.FindKey(rootOf(m_eClassKey), m_sSectionKey);
            // A missing key and a key without values look the same to the caller: an empty list, a
            // count of 0 and true.
            return lKey ? cDb.ValueNames(*lKey) : std::vector<std::string>{};
        });
    } catch (const StoreFailure&) {
        sKeyNames.clear();
    }
    iKeyCount = static_cast<std::int32_t>(sKeyNames.size());
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::string>& sSect, std::int32_t& iSectCount) {
    try {
        sSect.clear();
        iSectCount = 0;
        // StoreFailure is itself a std::exception, so it has to be caught in this inner block;
        // otherwise the outer handler would raise kRegistryEnumerate for a store that merely
        // cannot be read.
        try {
            sSect = runOnStore(m_pBatch.get(), Access::Read, [&](SettingsDatabase& cDb) {
                const auto lKey = cDb.FindKey(rootOf(m_eClassKey), m_sSectionKey);
                return lKey ? cDb.SubKeyNames(*lKey) : std::vector<std::string>{};
            });
        } catch (const StoreFailure&) {
            // A store that cannot be read is a key that cannot be opened: an empty list.
            sSect.clear();
        }
        iSectCount = static_cast<std::int32_t>(sSect.size());
        return true;
    } catch (const std::exception& e) {
        sSect.clear();
        iSectCount = 0;
        throw Error(errors::kRegistryEnumerate, source(), e.what());
    }
}

void cRegistry::CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                                     const std::string& sClassDescription, const std::string& sAssociation,
                                     std::int32_t lDefaultIconIndex) {
    // The quoted %1 brings just one "%", so the command is stored as REG_SZ unless sExePath holds
    // a "%" too.
    const std::string sCommand = sExePath + " \"%1\"";
    // The root, and below it the section and the value name, keep their new settings after the
    // call; a caller that goes on using this instance has to address it again.
    m_eClassKey = HKEY_CLASSES_ROOT;
    Transact([&] {
        const auto writeDefault = [&](const std::string& sSection, const std::string& sData) {
            m_sSectionKey = sSection;
            m_sValueKey.clear();
            SetValue(sData);
        };
        writeDefault("." + sAssociation, sClassName);
        writeDefault("." + sAssociation + "\\shell\\open\\command", sCommand);
        writeDefault(sClassName, sClassDescription);
        writeDefault(sClassName + "\\shell\\open\\command", sCommand);
        if (lDefaultIconIndex >= 0) writeDefault(sClassName + "\\DefaultIcon", sExePath + "," + std::to_string(lDefaultIconIndex));
    });
}

void cRegistry::Transact(const std::function<void()>& fnWork) {
    RunBatch(true, fnWork);
}

void cRegistry::Snapshot(const std::function<void()>& fnWork) {
    RunBatch(false, fnWork);
}

void cRegistry::RunBatch(bool bWrite, const std::function<void()>& fnWork) {
    // The outer batch keeps its own mode and its own commit. A Transact nested in a Snapshot
    // therefore stays read-only, and nothing a nested Transact writes is final until the outermost
    // call commits.
    if (m_pBatch) {
        fnWork();
        return;
    }
    auto pBatch = std::make_unique<detail::RegistryBatch>();
    pBatch->bWrite = bWrite;
    pBatch->sLastWriteDescription = "Failed to set registry values under Section: '" + m_sSectionKey + "'";
    try {
        pBatch->pDb = std::make_unique<SettingsDatabase>(bWrite ? Access::Write : Access::Read);
    } catch (const StoreFailure&) {
        // The failure is recorded and not thrown, so that fnWork still runs and its reads give
        // defaults.
        pBatch->bFailed = true;
    }
    m_pBatch = std::move(pBatch);
    // Whatever happens, the batch ends here; an uncommitted transaction rolls back.
    struct EndBatch {
        // A reference to the member, so that leaving RunBatch by return or exception clears
        // m_pBatch and later operations open their own connections again.
        std::unique_ptr<detail::RegistryBatch>& pBatch;
        ~EndBatch() { pBatch.reset(); }
    } cEnd{m_pBatch};

    fnWork();

    if (!bWrite) {
        if (m_pBatch->pDb) {
            try {
                m_pBatch->pDb->Commit();
            } catch (const StoreFailure&) {
                // Only reads happened; ending the read transaction changes nothing.
            }
        }
        return;
    }
    // Raised even when fnWork caught the individual errors itself or only read. A null pDb implies
    // bFailed, so this test also guards the Commit below.
    if (m_pBatch->bFailed) throw Error(errors::kRegistrySetValue, source(), m_pBatch->sLastWriteDescription);
    try {
        m_pBatch->pDb->Commit();
    } catch (const StoreFailure&) {
        throw Error(errors::kRegistrySetValue, source(), m_pBatch->sLastWriteDescription);
    }
}

}  // namespace tintorel
