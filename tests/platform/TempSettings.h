#pragma once

// Test helpers for the settings store: a settings file of its own in a fresh temporary folder
// (through TINTOREL_SETTINGS), and a second connection standing for another running workbench.

#include "platform/SettingsDatabase.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tintorel::test {

// Sets or clears an environment variable for the life of the object, then puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* sName, const std::optional<std::string>& sValue) : m_sName(sName) {
        if (const char* sOld = std::getenv(sName)) m_sOld = sOld;
        if (sValue) {
            setenv(sName, sValue->c_str(), 1);
        } else {
            unsetenv(sName);
        }
    }
    ~ScopedEnv() {
        if (m_sOld) {
            setenv(m_sName.c_str(), m_sOld->c_str(), 1);
        } else {
            unsetenv(m_sName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_sName;
    std::optional<std::string> m_sOld;
};

inline std::filesystem::path MakeTempFolder() {
    std::string sTemplate = (std::filesystem::temp_directory_path() / "tintorel-settings-XXXXXX").string();
    if (mkdtemp(sTemplate.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return sTemplate;
}

// A temporary folder whose "settings.sqlite" is the store while the object lives.
class TempSettings {
public:
    TempSettings() : m_folder(MakeTempFolder()), m_file(m_folder / "settings.sqlite"), m_cEnv("TINTOREL_SETTINGS", m_file.string()) {}
    ~TempSettings() {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::filesystem::path& File() const { return m_file; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    ScopedEnv m_cEnv;
};

// A plain SQLite connection on the settings file, as another program would hold it.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &m_pDb) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    }
    ~RawConnection() { sqlite3_close(m_pDb); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void Execute(const char* sSql) {
        char* sError = nullptr;
        if (sqlite3_exec(m_pDb, sSql, nullptr, nullptr, &sError) != SQLITE_OK) {
            const std::string sWhy = sError != nullptr ? sError : "unknown";
            sqlite3_free(sError);
            throw std::runtime_error(std::string(sSql) + ": " + sWhy);
        }
    }

private:
    sqlite3* m_pDb = nullptr;
};

// Stores a value with any type code and bytes, bypassing cRegistry's own write rules, to
// stand for data written by another program or an older version.
inline void PutRawValue(std::uint32_t lRoot, const std::string& sPath, const std::string& sName, std::uint32_t lType,
                        const std::vector<std::uint8_t>& yData) {
    detail::SettingsDatabase cDb(detail::SettingsDatabase::Access::Write);
    cDb.WriteValue(cDb.CreateKey(lRoot, sPath), sName, lType, yData);
    cDb.Commit();
}

// The type code and bytes as stored; nullopt when the value is not there.
inline std::optional<detail::StoredValue> GetRawValue(std::uint32_t lRoot, const std::string& sPath,
                                                      const std::string& sName) {
    detail::SettingsDatabase cDb(detail::SettingsDatabase::Access::Read);
    const auto lKey = cDb.FindKey(lRoot, sPath);
    return lKey ? cDb.ReadValue(*lKey, sName) : std::nullopt;
}

// Shortens the busy timeout for a test that meets a lock on purpose.
class ShortBusyTimeout {
public:
    ShortBusyTimeout() { detail::SetBusyTimeout(std::chrono::milliseconds(50)); }
    ~ShortBusyTimeout() { detail::SetBusyTimeout(std::chrono::milliseconds(5000)); }
};

}  // namespace tintorel::test
