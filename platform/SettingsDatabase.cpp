/*
 * Keeps a tree of keys with typed values in one SQLite file. Constructing a SettingsDatabase opens
 * the file and begins a transaction; later calls work inside it until Commit, and destruction
 * without Commit rolls it back. A key row holds its parent's id, and a root is a row under parent
 * 0, so a path is resolved one name at a time from its root. Values refer to their key by id. A
 * missing key or value is reported by an empty optional or false, whereas a failed statement
 * throws StoreFailure.
 */
#include "platform/SettingsDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tintorel::detail {

namespace {

// Read once as a database is opened, so a change affects later openings only. It is atomic because
// one thread may set it while another opens a database.
std::atomic<int> g_iBusyTimeoutMs{5000};

// Counted in bytes, not characters, so a name with multi-byte characters reaches the limit sooner.
constexpr std::size_t kMaxKeyNameBytes = 255;

// An unset variable and an empty one both give "", and the callers treat both as absent.
std::string environment(const char* sName) {
    const char* sValue = std::getenv(sName);
    return sValue != nullptr ? std::string(sValue) : std::string();
}

// HOME takes precedence over the user's entry in the password database; an empty path means that
// neither gave a folder.
std::filesystem::path homeFolder() {
    if (std::string sHome = environment("HOME"); !sHome.empty()) return sHome;
    if (const passwd* pUser = getpwuid(getuid()); pUser != nullptr && pUser->pw_dir != nullptr)
        return pUser->pw_dir;
    return {};
}

// sqlite3_errmsg describes the connection's latest call, so this must run before anything else
// uses the connection.
[[noreturn]] void fail(sqlite3* pDb, const std::string& sWhat) {
    const char* sWhy = pDb != nullptr ? sqlite3_errmsg(pDb) : "out of memory";
    throw StoreFailure(sWhat + ": " + sWhy);
}

// A prepared statement that is finalized when it goes out of scope.
class Statement {
public:
    // When preparing fails, SQLite leaves no statement behind, so nothing leaks although the
    // destructor does not run for a constructor that throws.
    Statement(sqlite3* pDb, const char* sSql) : m_pDb(pDb) {
        if (sqlite3_prepare_v2(pDb, sSql, -1, &m_pStatement, nullptr) != SQLITE_OK) {
            fail(pDb, "cannot prepare a settings statement");
        }
    }
    ~Statement() { sqlite3_finalize(m_pStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, whereas the columns read below are numbered from 0.
    Statement& Bind(int iIndex, std::int64_t lValue) {
        Check(sqlite3_bind_int64(m_pStatement, iIndex, lValue));
        return *this;
    }
    Statement& Bind(int iIndex, std::string_view sText) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
        Check(sqlite3_bind_text64(m_pStatement, iIndex, sText.data(), sText.size(),
                                  SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Statement& BindBlob(int iIndex, const std::vector<std::uint8_t>& yData) {
        // A null pointer would bind NULL; an empty value is a blob of no bytes.
        if (yData.empty()) {
            Check(sqlite3_bind_zeroblob(m_pStatement, iIndex, 0));
        } else {
            Check(sqlite3_bind_blob64(m_pStatement, iIndex, yData.data(), yData.size(),
                                      SQLITE_TRANSIENT));
        }
        return *this;
    }

    // True while a row is available.
    bool Step() {
        const int iResult = sqlite3_step(m_pStatement);
        if (iResult == SQLITE_ROW) return true;
        if (iResult == SQLITE_DONE) return false;
        // Any other result throws, including a lock still held by another connection when the busy
        // timeout has run out.
        fail(m_pDb, "settings statement failed");
    }
    // Binding alone does nothing; an INSERT or DELETE takes effect only when it is stepped to its
    // end.
    void Run() {
        while (Step()) {
        }
    }

    std::int64_t Integer(int iColumn) { return sqlite3_column_int64(m_pStatement, iColumn); }
    std::string Text(int iColumn) {
        // The text is fetched before its length because fetching may convert the value and so
        // change the byte count. Passing the length keeps embedded zero bytes.
        const auto* pText = sqlite3_column_text(m_pStatement, iColumn);
        const int iBytes = sqlite3_column_bytes(m_pStatement, iColumn);
        if (pText == nullptr) return {};
        return std::string(reinterpret_cast<const char*>(pText), static_cast<std::size_t>(iBytes));
    }
    std::vector<std::uint8_t> Blob(int iColumn) {
        const auto* pData = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_pStatement, iColumn));
        const int iBytes = sqlite3_column_bytes(m_pStatement, iColumn);
        // SQLite returns a null pointer for a blob of no bytes, so an empty value written by
        // BindBlob comes back as an empty vector.
        if (pData == nullptr || iBytes <= 0) return {};
        return std::vector<std::uint8_t>(pData, pData + iBytes);
    }

private:
    void Check(int iResult) {
        if (iResult != SQLITE_OK) fail(m_pDb, "cannot bind a settings parameter");
    }

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStatement = nullptr;
};

// The query must take the key id as its one parameter and give the name in its first column.
std::vector<std::string> namesOf(sqlite3* pDb, const char* sSql, std::int64_t lKey) {
    std::vector<std::string> names;
    Statement cQuery(pDb, sSql);
    cQuery.Bind(1, lKey);
    while (cQuery.Step()) names.push_back(cQuery.Text(0));
    return names;
}

}  // namespace

std::filesystem::path SettingsFilePath() {
    // This variable names the file itself, while XDG_CONFIG_HOME below names only the base folder.
    if (std::string sFile = environment("TINTOREL_SETTINGS"); !sFile.empty()) return sFile;
    std::filesystem::path folder = environment("XDG_CONFIG_HOME");
    // A relative folder would change with the working directory, so it counts as unset and the
    // home folder's .config is used.
    if (folder.empty() || folder.is_relative()) {
        const std::filesystem::path home = homeFolder();
        if (home.empty()) return {};
        folder = home / ".config";
    }
    return folder / "Corvantis" / "Tintorel" / "settings.sqlite";
}

void SetBusyTimeout(std::chrono::milliseconds tTimeout) {
    g_iBusyTimeoutMs = static_cast<int>(tTimeout.count());
}

bool IsPredefinedRoot(std::uint32_t lRoot) {
    return lRoot >= 0x80000000u && lRoot <= 0x80000006u;
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view sPath) {
    std::vector<std::string> names;
    if (!sPath.empty() && sPath.back() == '\\') sPath.remove_suffix(1);
    if (sPath.empty()) return names;
    std::size_t iStart = 0;
    while (true) {
        const std::size_t iEnd = sPath.find('\\', iStart);
        const std::string_view sName = sPath.substr(iStart, iEnd == std::string_view::npos ? std::string_view::npos : iEnd - iStart);
        // An empty name comes from a leading backslash or from two in a row, and makes the whole
        // path invalid.
        if (sName.empty() || sName.size() > kMaxKeyNameBytes) return std::nullopt;
        names.emplace_back(sName);
        if (iEnd == std::string_view::npos) return names;
        iStart = iEnd + 1;
    }
}

SettingsDatabase::SettingsDatabase(Access eAccess) : m_eAccess(eAccess) {
    const std::filesystem::path file = SettingsFilePath();
    if (file.empty()) throw StoreFailure("no home folder for the settings file");

    // Without the CREATE flag, reading a missing file fails instead of leaving an empty one
    // behind. Readers open for writing too, since rolling back a crashed writer's journal changes
    // the file.
    int iFlags = SQLITE_OPEN_READWRITE;
    if (eAccess == Access::Write) {
        iFlags |= SQLITE_OPEN_CREATE;
        if (file.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(file.parent_path(), error);
            if (error) {
                throw StoreFailure("cannot create the settings folder '" + file.parent_path().string() +
                                   "': " + error.message());
            }
        }
    }
    if (sqlite3_open_v2(file.c_str(), &m_pDb, iFlags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message must be
        // copied before the connection is closed, and it must be closed all the same.
        const std::string sWhy = m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "out of memory";
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
        throw StoreFailure("cannot open the settings file '" + file.string() + "': " + sWhy);
    }
    try {
        sqlite3_extended_result_codes(m_pDb, 1);
        // Set before the first command that may need a lock, so that this one waits too.
        sqlite3_busy_timeout(m_pDb, g_iBusyTimeoutMs.load());
        // Rollback journal rather than WAL: WAL needs shared memory that network home
        // folders (NFS) do not give. FULL sync makes each commit durable before it returns.
        Execute("PRAGMA synchronous = FULL");
        if (eAccess == Access::Write) {
            // Turns back a file that another program left in WAL mode. When that is not
            // possible now the file keeps its mode; SQLite's own locking still holds.
            sqlite3_exec(m_pDb, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
            // Takes the write lock at once, so a competing writer is waited for here and not
            // midway through the changes. What is read from now on cannot be changed by another
            // writer before Commit.
            Execute("BEGIN IMMEDIATE");
            RefuseCutShort(file);
            EnsureSchema();
        } else {
            // A plain BEGIN takes no lock by itself; the first read does. The tables are not
            // created for a reader, so a query on a file without them throws StoreFailure.
            Execute("BEGIN");
            RefuseCutShort(file);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here; closing it also rolls back an open transaction.
        sqlite3_close(m_pDb);
        throw;
    }
}

// SQLite reads on from whatever pages a file has left, so a settings file cut short (a full
// disk, a bad copy) would read and even take writes. Once the transaction holds its lock (a
// crashed writer's journal has been rolled back by then) and before anything is written, the
// file must hold every page its header counts, in whole pages; otherwise it counts as damaged:
// reads give their defaults, writes fail, and the file stays as it is.
void SettingsDatabase::RefuseCutShort(const std::filesystem::path& file) {
    auto pragma = [this](const char* sSql) {
        sqlite3_stmt* pStatement = nullptr;
        std::int64_t lValue = -1;
        if (sqlite3_prepare_v2(m_pDb, sSql, -1, &pStatement, nullptr) == SQLITE_OK &&
            sqlite3_step(pStatement) == SQLITE_ROW)
            lValue = sqlite3_column_int64(pStatement, 0);
        sqlite3_finalize(pStatement);
        return lValue;
    };
    const std::int64_t lPages = pragma("PRAGMA page_count"), lPageSize = pragma("PRAGMA page_size");
    std::error_code error;
    const auto uBytes = std::filesystem::file_size(file, error);
    if (error || lPages < 0 || lPageSize <= 0) fail(m_pDb, "cannot read the settings file's size");
    const std::int64_t lBytes = static_cast<std::int64_t>(uBytes);
    if (lBytes == 0) return;   // a new, empty database
    // With 4096-byte pages and a count of 10 the file needs 40960 bytes: 36864 is too short, and
    // 40000 is not a whole number of pages. A longer file of whole pages passes.
    if (lBytes % lPageSize != 0 || lBytes < lPages * lPageSize)
        throw StoreFailure("the settings file '" + file.string() + "' is damaged: it is shorter than its header says");
}

SettingsDatabase::~SettingsDatabase() {
    // Autocommit is off (0) only while a transaction is open, so nothing is rolled back after
    // Commit or after SQLite has already undone the transaction itself.
    if (sqlite3_get_autocommit(m_pDb) == 0) {
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(m_pDb);
}

// Runs one or more statements separated by semicolons. It binds no parameters, so names and values
// go through Statement instead.
void SettingsDatabase::Execute(const char* sSql) {
    if (sqlite3_exec(m_pDb, sSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(m_pDb, std::string("settings command failed (") + sSql + ")");
    }
}

// Runs at each opening for writing and leaves existing tables alone. NOCASE applies to the UNIQUE
// rules and to lookups by name, so names that differ only in the case of ASCII letters are the
// same key or value. Row ids assigned by SQLite start at 1, which leaves 0 free as the parent of
// the roots.
void SettingsDatabase::EnsureSchema() {
    Execute(
        "CREATE TABLE IF NOT EXISTS reg_keys("
        " id INTEGER PRIMARY KEY,"
        " parent INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE,"
        " UNIQUE(parent, name));"
        "CREATE TABLE IF NOT EXISTS reg_values("
        " id INTEGER PRIMARY KEY,"
        " key_id INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE,"
        " type INTEGER NOT NULL,"
        " data BLOB NOT NULL,"
        " UNIQUE(key_id, name));");
}

void SettingsDatabase::Commit() {
    Execute("COMMIT");
}

// Marks a point inside the open transaction, so that a group of writes can be undone without
// losing the earlier ones. Each step is closed by EndStep or UndoStep.
void SettingsDatabase::BeginStep() {
    Execute("SAVEPOINT step");
}

// Keeps the step's changes as part of the transaction; they reach the file for good only with
// Commit.
void SettingsDatabase::EndStep() {
    Execute("RELEASE step");
}

void SettingsDatabase::UndoStep() noexcept {
    // Some failures (a full disk, an I/O error) have already rolled back the whole
    // transaction; then there is no savepoint left and these fail harmlessly.
    sqlite3_exec(m_pDb, "ROLLBACK TO step", nullptr, nullptr, nullptr);
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it still has to be
    // released.
    sqlite3_exec(m_pDb, "RELEASE step", nullptr, nullptr, nullptr);
}

// A root's name is its number in decimal: 0x80000001 is stored as "2147483649".
std::optional<std::int64_t> SettingsDatabase::FindRootKey(std::uint32_t lRoot) {
    return FindChild(0, std::to_string(lRoot));
}

std::optional<std::int64_t> SettingsDatabase::FindChild(std::int64_t lParent, std::string_view sName) {
    Statement cQuery(m_pDb, "SELECT id FROM reg_keys WHERE parent = ?1 AND name = ?2");
    cQuery.Bind(1, lParent).Bind(2, sName);
    if (!cQuery.Step()) return std::nullopt;
    return cQuery.Integer(0);
}

std::int64_t SettingsDatabase::CreateChild(std::int64_t lParent, std::string_view sName) {
    // An existing key stays as it is, with its first spelling. The id is then looked up, because a
    // skipped insert yields no new row id.
    Statement cInsert(m_pDb,
                      "INSERT INTO reg_keys(parent, name) VALUES(?1, ?2)"
                      " ON CONFLICT(parent, name) DO NOTHING");
    cInsert.Bind(1, lParent).Bind(2, sName).Run();
    const auto lId = FindChild(lParent, sName);
    if (!lId) throw StoreFailure("a new settings key could not be found again");
    return *lId;
}

// Creates nothing on the way. An invalid root or path gives the same nullopt as a missing key, and
// kEmptyRoot stands for a root that has no row yet.
std::optional<std::int64_t> SettingsDatabase::FindKey(std::uint32_t lRoot, std::string_view sPath) {
    const auto names = SplitKeyPath(sPath);
    if (!IsPredefinedRoot(lRoot) || !names) return std::nullopt;
    auto lKey = FindRootKey(lRoot);
    if (!lKey) {
        // A root exists before anything is stored under it.
        if (names->empty()) return kEmptyRoot;
        return std::nullopt;
    }
    for (const std::string& sName : *names) {
        lKey = FindChild(*lKey, sName);
        if (!lKey) return std::nullopt;
    }
    return lKey;
}

// Creates each missing key along the path and returns the id of the last one; an empty path gives
// the root's own id. Both checks come before the first write, so a refused call changes nothing.
std::int64_t SettingsDatabase::CreateKey(std::uint32_t lRoot, std::string_view sPath) {
    const auto names = SplitKeyPath(sPath);
    if (!IsPredefinedRoot(lRoot)) throw StoreFailure("not a root key");
    if (!names) throw StoreFailure("not a valid key path");
    std::int64_t lKey = CreateChild(0, std::to_string(lRoot));
    for (const std::string& sName : *names) lKey = CreateChild(lKey, sName);
    return lKey;
}

// Deletes a key together with its values, but only when it has no sub-keys; otherwise it returns
// false and changes nothing.
bool SettingsDatabase::DeleteKey(std::uint32_t lRoot, std::string_view sPath) {
    const auto names = SplitKeyPath(sPath);
    if (!names || names->empty()) return false;   // a root cannot be deleted
    const auto lKey = FindKey(lRoot, sPath);
    if (!lKey || *lKey == kEmptyRoot) return false;
    {
        // The inner block finalizes this query before the deletions begin.
        Statement cChildren(m_pDb, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
        cChildren.Bind(1, *lKey);
        if (cChildren.Step()) return false;
    }
    // The schema does not tie values to keys, so they are deleted explicitly. SQLite may give a
    // deleted key's id to a new key, which would then take over any values left behind.
    Statement cValues(m_pDb, "DELETE FROM reg_values WHERE key_id = ?1");
    cValues.Bind(1, *lKey).Run();
    Statement cKey(m_pDb, "DELETE FROM reg_keys WHERE id = ?1");
    cKey.Bind(1, *lKey).Run();
    return true;
}

// nullopt means that there is no such value; a value stored with no bytes comes back with empty
// data.
std::optional<StoredValue> SettingsDatabase::ReadValue(std::int64_t lKey, std::string_view sName) {
    Statement cQuery(m_pDb, "SELECT type, data FROM reg_values WHERE key_id = ?1 AND name = ?2");
    cQuery.Bind(1, lKey).Bind(2, sName);
    if (!cQuery.Step()) return std::nullopt;
    return StoredValue{static_cast<std::uint32_t>(cQuery.Integer(0)), cQuery.Blob(1)};
}

void SettingsDatabase::WriteValue(std::int64_t lKey, std::string_view sName, std::uint32_t lType,
                                  const std::vector<std::uint8_t>& yData) {
    // Overwriting updates the row in place, so the value keeps its id, its place in ValueNames and
    // the spelling it was first written with.
    Statement cUpsert(m_pDb,
                      "INSERT INTO reg_values(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                      " ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    cUpsert.Bind(1, lKey).Bind(2, sName).Bind(3, static_cast<std::int64_t>(lType)).BindBlob(4, yData).Run();
}

bool SettingsDatabase::DeleteValue(std::int64_t lKey, std::string_view sName) {
    Statement cDelete(m_pDb, "DELETE FROM reg_values WHERE key_id = ?1 AND name = ?2");
    cDelete.Bind(1, lKey).Bind(2, sName).Run();
    // Counts the rows of the latest completed change, so it must be read before another statement
    // modifies the database.
    return sqlite3_changes(m_pDb) > 0;
}

std::vector<std::string> SettingsDatabase::ValueNames(std::int64_t lKey) {
    // Ordering by id lists names in the order SQLite numbered the rows, not alphabetically.
    return namesOf(m_pDb, "SELECT name FROM reg_values WHERE key_id = ?1 ORDER BY id", lKey);
}

std::vector<std::string> SettingsDatabase::SubKeyNames(std::int64_t lKey) {
    return namesOf(m_pDb, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id", lKey);
}

}  // namespace tintorel::detail
