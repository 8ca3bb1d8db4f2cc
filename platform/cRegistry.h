#pragma once

#include "host/core/Error.h"
#include "platform/SettingValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tintorel {

// Roots of the settings store, by their handle values.
inline constexpr std::int32_t HKEY_CLASSES_ROOT = HResult(0x80000000);
inline constexpr std::int32_t HKEY_CURRENT_USER = HResult(0x80000001);
inline constexpr std::int32_t HKEY_LOCAL_MACHINE = HResult(0x80000002);
inline constexpr std::int32_t HKEY_USERS = HResult(0x80000003);

// Value type codes.
inline constexpr std::int32_t REG_NONE = 0;
inline constexpr std::int32_t REG_SZ = 1;
inline constexpr std::int32_t REG_EXPAND_SZ = 2;
inline constexpr std::int32_t REG_BINARY = 3;
inline constexpr std::int32_t REG_DWORD = 4;
inline constexpr std::int32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::int32_t REG_LINK = 6;
inline constexpr std::int32_t REG_MULTI_SZ = 7;

// The product key under HKEY_CURRENT_USER that holds all of the workbench's settings.
inline constexpr const char* kProductKey = "Software\\Corvantis\\Tintorel";

namespace errors {
inline constexpr std::int32_t kRegistryKey = 26001;                          // a key could not be created, opened or deleted
inline constexpr std::int32_t kRegistrySetValue = HResult(0x800469A9);       // the store refused a write
inline constexpr std::int32_t kRegistryEnumerate = HResult(0x800469AA);      // listing the sub-keys failed
}  // namespace errors

namespace detail {
struct RegistryBatch;
}

// One typed value of the settings store, addressed by a root (ClassKey), a key path
// (SectionKey) and a value name (ValueKey). Set the address, set ValueType before a write,
// then read or write Value. A read that finds nothing returns Default.
//
// The store is one SQLite file shared by every running workbench (see SettingsDatabase.h).
// Each operation is a transaction of its own unless it runs inside Transact or Snapshot.
// Reads never raise: a missing, damaged or locked store gives the defaults. Writes raise
// tintorel::Error with the source "tintorel.cRegistry" and change nothing when they fail.
class cRegistry {
public:
    cRegistry();
    ~cRegistry();
    cRegistry(const cRegistry&) = delete;
    cRegistry& operator=(const cRegistry&) = delete;
    cRegistry(cRegistry&&) noexcept;
    cRegistry& operator=(cRegistry&&) noexcept;

    // True when the key SectionKey exists under ClassKey.
    bool KeyExists() const;
    // Creates the key and every missing key above it. Raises 26001 when it cannot.
    bool CreateKey();
    // Deletes the key with its values; a key that still has sub-keys is not deleted.
    // Raises 26001 when the key is missing or cannot be deleted.
    bool DeleteKey();
    // Deletes the value ValueKey. Raises 26001 when the key or the value is missing.
    bool DeleteValue();

    // Reads the value. On success ValueType becomes the stored type; when the value cannot
    // be read (missing, or a REG_DWORD not 4 bytes long) the result is Default and ValueType
    // stays. REG_SZ and REG_MULTI_SZ give the data without its last byte (the terminator),
    // REG_EXPAND_SZ the same with %NAME% references expanded, REG_DWORD a 32-bit integer,
    // REG_DWORD_BIG_ENDIAN the same with its bytes reversed, every other type a byte array
    // of the stored bytes followed by one 0 (n + 1 elements).
    SettingValue Value();
    // Writes vValue as ValueType says: REG_SZ and REG_EXPAND_SZ store the value as a string
    // with a terminating 0, typed REG_EXPAND_SZ when a "%" has a second "%" at least two
    // characters after it, REG_SZ otherwise; REG_BINARY stores a byte array's bytes (anything
    // else raises 26001); REG_DWORD and REG_DWORD_BIG_ENDIAN store an integer as a
    // little-endian REG_DWORD and silently skip other kinds; any other type raises 0x800469A9.
    // The key is created when missing (26001 when it cannot be); a refused write raises
    // 0x800469A9.
    void SetValue(const SettingValue& vValue);

    // The names of the values (or of the sub-keys) of SectionKey, in the store's order; the
    // first name, position 1, is element 0. A key that cannot be opened gives an empty list.
    // Both return true.
    bool EnumerateValues(std::vector<std::string>& sKeyNames, std::int32_t& iKeyCount);
    bool EnumerateSections(std::vector<std::string>& sSect, std::int32_t& iSectCount);

    // Registers a file type under HKEY_CLASSES_ROOT: the default values of ".ext", of
    // ".ext\shell\open\command", of the class, of its "shell\open\command" and, when
    // lDefaultIconIndex is 0 or more, of its "DefaultIcon". The caller sets ValueType to
    // REG_SZ first. The five writes are one transaction.
    void CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                              const std::string& sClassDescription, const std::string& sAssociation,
                              std::int32_t lDefaultIconIndex);

    std::int32_t ValueType() const noexcept { return m_eValueType; }
    void SetValueType(std::int32_t eValueType) noexcept { m_eValueType = eValueType; }
    std::int32_t ClassKey() const noexcept { return m_eClassKey; }
    void SetClassKey(std::int32_t eKey) noexcept { m_eClassKey = eKey; }
    const std::string& SectionKey() const noexcept { return m_sSectionKey; }
    void SetSectionKey(const std::string& sSectionKey) { m_sSectionKey = sSectionKey; }
    const std::string& ValueKey() const noexcept { return m_sValueKey; }
    void SetValueKey(const std::string& sValueKey) { m_sValueKey = sValueKey; }
    const SettingValue& Default() const noexcept { return m_vDefault; }
    void SetDefault(const SettingValue& vDefault) { m_vDefault = vDefault; }

    // Runs fnWork with every operation of this instance inside one write transaction, which
    // holds the store's write lock from the start, so that what fnWork reads cannot change
    // before its writes land. Commits when fnWork returns; rolls everything back when it
    // throws (the exception goes on) or when the store failed on the way (raises 0x800469A9).
    // A store that cannot be opened makes the reads inside give their defaults and the first
    // write raise its error. Nested calls join the outer one.
    void Transact(const std::function<void()>& fnWork);
    // Runs fnWork with the reads of this instance on one consistent view of the store, so
    // that a workbench saving at the same time is seen wholly or not at all. Writes inside
    // it fail as writes to a locked store do.
    void Snapshot(const std::function<void()>& fnWork);

private:
    void RunBatch(bool bWrite, const std::function<void()>& fnWork);
    std::string WriteFailureDescription(const SettingValue& vValue) const;

    std::int32_t m_eClassKey = 0;
    std::string m_sSectionKey;
    std::string m_sValueKey;
    std::int32_t m_eValueType = 0;
    SettingValue m_vDefault;
    std::unique_ptr<detail::RegistryBatch> m_pBatch;   // set while Transact or Snapshot runs
};

}  // namespace tintorel
