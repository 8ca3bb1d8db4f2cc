#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The SQLite file behind cRegistry. It keeps the registry's model: roots identified by their
// handle values, "\"-separated key paths whose keys exist on their own, and named values that
// hold a type code and bytes. Key and value names compare without regard to ASCII case, and
// keys and values enumerate in the order they were first created.
//
// Layout: reg_keys(id, parent, name) holds one row per key; a root's own key has parent 0 and
// its handle value in decimal as its name, every other key the id of the key above it.
// reg_values(id, key_id, name, type, data) holds the values of each key.
//
// Every statement binds its inputs as parameters. Each instance is one transaction; the
// file is never deleted, replaced or repaired here: a damaged or foreign file makes the
// operations fail and stays as it is for the user.
namespace tintorel::detail {

// The store cannot be used: no file, not a database, damaged, locked past the busy timeout,
// a folder that cannot be written, a disk that is full. cRegistry turns it into its
// numbered errors (writes) or into the caller's defaults (reads).
class StoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// TINTOREL_SETTINGS when set; otherwise $XDG_CONFIG_HOME/Corvantis/Tintorel/settings.sqlite,
// with ~/.config standing in for an unset or relative XDG_CONFIG_HOME. Empty when there is
// no home folder to put it in.
std::filesystem::path SettingsFilePath();

// How long an operation waits for another workbench that holds the file's lock before it
// fails. Five seconds unless changed.
void SetBusyTimeout(std::chrono::milliseconds tTimeout);

// True for the predefined roots HKEY_CLASSES_ROOT (0x80000000) to HKEY_DYN_DATA (0x80000006).
bool IsPredefinedRoot(std::uint32_t lRoot);

// The key names of sPath in order; "" gives no names (the root's own key). nullopt for a path
// the store refuses: an empty name ("a\\b", a leading "\"), or a name longer than 255 bytes.
// One trailing "\" is allowed and ignored.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view sPath);

struct StoredValue {
    std::uint32_t lType = 0;
    std::vector<std::uint8_t> yData;
};

class SettingsDatabase {
public:
    enum class Access {
        Read,    // the file must exist; a deferred transaction, so readers share the file
        Write,   // folder and file created when missing; BEGIN IMMEDIATE takes the write lock
    };

    // Opens the file and begins the transaction. Throws StoreFailure.
    explicit SettingsDatabase(Access eAccess);
    // Rolls back what was not committed.
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    Access GetAccess() const noexcept { return m_eAccess; }
    void Commit();

    // One step inside the transaction that can be undone on its own (a savepoint), so that a
    // failed write inside a longer transaction leaves no half of itself behind.
    void BeginStep();
    void EndStep();
    void UndoStep() noexcept;

    // Id of the key, kEmptyRoot for a root that holds nothing yet, nullopt when the key does
    // not exist (or the root or path is not one the store knows).
    static constexpr std::int64_t kEmptyRoot = -1;
    std::optional<std::int64_t> FindKey(std::uint32_t lRoot, std::string_view sPath);
    // Opens the key, first creating it and every missing key above it.
    std::int64_t CreateKey(std::uint32_t lRoot, std::string_view sPath);
    // Deletes a key that has no sub-keys, with its values. False when there is no such key,
    // when it is a root, or when it still has sub-keys.
    bool DeleteKey(std::uint32_t lRoot, std::string_view sPath);

    std::optional<StoredValue> ReadValue(std::int64_t lKey, std::string_view sName);
    // Creates or replaces the value; a replaced value keeps its place and its name's case.
    void WriteValue(std::int64_t lKey, std::string_view sName, std::uint32_t lType,
                    const std::vector<std::uint8_t>& yData);
    bool DeleteValue(std::int64_t lKey, std::string_view sName);

    std::vector<std::string> ValueNames(std::int64_t lKey);
    std::vector<std::string> SubKeyNames(std::int64_t lKey);

private:
    void Execute(const char* sSql);
    void EnsureSchema();
    void RefuseCutShort(const std::filesystem::path& file);
    std::optional<std::int64_t> FindRootKey(std::uint32_t lRoot);
    std::optional<std::int64_t> FindChild(std::int64_t lParent, std::string_view sName);
    std::int64_t CreateChild(std::int64_t lParent, std::string_view sName);

    sqlite3* m_pDb = nullptr;
    Access m_eAccess;
};

}  // namespace tintorel::detail
