#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tintorel {

class cRegistry;

// The recent-files list: the pictures most recently opened or saved, most recent first,
// entries numbered from 1 to FileCount. It remembers at most MaxFileCount of them and keeps
// them in the settings store as "MaxCount", "Count" and "File1", "File2", ...
class cMRUFileList {
public:
    // The File menu has four slots for the list; a stored maximum above that is trimmed.
    static constexpr std::int32_t kMenuSlots = 4;

    std::int32_t MaxFileCount() const noexcept { return m_lMaxFileCount; }
    // A new maximum keeps the entries that fit (and trims the count to it); a maximum of 0
    // or less leaves room for nothing.
    void SetMaxFileCount(std::int32_t lMaxFileCount);
    std::int32_t FileCount() const noexcept { return m_lFileCount; }

    // Entry iIndex, and whether it is not empty (the disk is not consulted). An index outside
    // 1 to MaxFileCount gives "" and false.
    std::string file(std::int32_t iIndex) const;
    bool FileExists(std::int32_t iIndex) const;
    // "&" + iIndex + ")  " + the path, a path longer than 32 characters shortened to "..."
    // and its tail from a "/" near the end. "" for an index outside 1 to MaxFileCount.
    std::string MenuCaption(std::int32_t iIndex) const;

    // Puts sFileName at the top. A path already listed (compared exactly: paths here are
    // case-sensitive) moves up; a new one pushes the oldest out when the list is full.
    void AddFile(const std::string& sFileName);

    // Writes the list under cR's ClassKey and SectionKey, all values in one transaction.
    // False when the store failed; the stored list is then as it was.
    bool Save(cRegistry& cR) const;
    // Reads the list from cR's ClassKey and SectionKey. True when the key does not exist
    // (the list stays as it was). False when the stored maximum is below 1 (the list stays as
    // it was) or the store failed. Stored data beyond the list's room is trimmed: at most
    // kMenuSlots entries and never more than the maximum.
    bool Load(cRegistry& cR);

private:
    bool IsValidIndex(std::int32_t iIndex) const noexcept;

    std::vector<std::string> m_sFiles;   // entry i is m_sFiles[i - 1]; one element per entry
    std::int32_t m_lMaxFileCount = 0;
    std::int32_t m_lFileCount = 0;
};

}  // namespace tintorel
