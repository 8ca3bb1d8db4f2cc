#include "shell/cMRUFileList.h"

#include "platform/Utf8.h"
#include "platform/cRegistry.h"

#include <algorithm>
#include <exception>

namespace tintorel {

namespace {

constexpr std::size_t kCaptionLength = 32;   // characters of a caption before it is shortened
constexpr char kPathSeparator = '/';

std::int32_t integerOrZero(const SettingValue& vValue) {
    // A value stored with another type counts as missing.
    return vValue.AsInteger().value_or(0);
}

std::string stringOrEmpty(const SettingValue& vValue) {
    const std::string* pText = vValue.AsString();
    return pText != nullptr ? *pText : std::string();
}

// The path as the menu shows it: whole when it has at most 32 characters; otherwise, when a
// separator lies more than 32 characters from the end, "..." and the tail from the leftmost
// separator within the last 32 characters (or from the first separator when none is that
// close). Positions count code points.
std::string shortenedPath(const std::string& sPath) {
    const std::vector<std::size_t> starts = CodePointStarts(sPath);
    const std::size_t lLength = starts.size();
    if (lLength <= kCaptionLength) return sPath;

    std::string sText = sPath;
    std::size_t iNear = 0;   // 1-based position of the leftmost separator met so far within reach; 0 for none
    for (std::size_t iPos = lLength; iPos >= 1; --iPos) {
        if (sPath[starts[iPos - 1]] != kPathSeparator) continue;
        if (lLength - iPos <= kCaptionLength) {
            iNear = iPos;
        } else {
            const std::size_t iFrom = iNear != 0 ? iNear : iPos;
            sText = "..." + sPath.substr(starts[iFrom - 1]);
        }
    }
    return sText;
}

}  // namespace

void cMRUFileList::SetMaxFileCount(std::int32_t lMaxFileCount) {
    if (lMaxFileCount == m_lMaxFileCount) return;
    m_lMaxFileCount = lMaxFileCount;
    const std::int32_t lRoom = std::max(lMaxFileCount, 0);
    m_sFiles.resize(static_cast<std::size_t>(lRoom));
    m_lFileCount = std::min(m_lFileCount, lRoom);
}

bool cMRUFileList::IsValidIndex(std::int32_t iIndex) const noexcept {
    return iIndex >= 1 && static_cast<std::size_t>(iIndex) <= m_sFiles.size();
}

std::string cMRUFileList::file(std::int32_t iIndex) const {
    return IsValidIndex(iIndex) ? m_sFiles[static_cast<std::size_t>(iIndex - 1)] : std::string();
}

bool cMRUFileList::FileExists(std::int32_t iIndex) const {
    return IsValidIndex(iIndex) && !m_sFiles[static_cast<std::size_t>(iIndex - 1)].empty();
}

std::string cMRUFileList::MenuCaption(std::int32_t iIndex) const {
    if (!IsValidIndex(iIndex)) return {};
    std::string sCaption = "&";
    sCaption += std::to_string(iIndex);
    sCaption += ")  ";
    sCaption += shortenedPath(m_sFiles[static_cast<std::size_t>(iIndex - 1)]);
    return sCaption;
}

void cMRUFileList::AddFile(const std::string& sFileName) {
    if (m_sFiles.empty()) return;   // no room at all
    const auto itEnd = m_sFiles.begin() + m_lFileCount;
    auto itFound = std::find(m_sFiles.begin(), itEnd, sFileName);
    if (itFound == itEnd) {
        if (static_cast<std::size_t>(m_lFileCount) < m_sFiles.size()) ++m_lFileCount;
        itFound = m_sFiles.begin() + (m_lFileCount - 1);
    }
    // Entries above the one replaced move down one place; the new path goes on top.
    std::move_backward(m_sFiles.begin(), itFound, itFound + 1);
    m_sFiles.front() = sFileName;
}

bool cMRUFileList::Save(cRegistry& cR) const {
    try {
        cR.Transact([&] {
            cR.SetValueKey("MaxCount");
            cR.SetValueType(REG_DWORD);
            cR.SetValue(m_lMaxFileCount);
            cR.SetValueKey("Count");
            cR.SetValueType(REG_DWORD);
            cR.SetValue(m_lFileCount);
            for (std::int32_t i = 1; i <= m_lFileCount; ++i) {
                cR.SetValueKey("File" + std::to_string(i));
                cR.SetValueType(REG_SZ);
                cR.SetValue(m_sFiles[static_cast<std::size_t>(i - 1)]);
            }
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool cMRUFileList::Load(cRegistry& cR) {
    bool bLoaded = true;
    std::int32_t lMax = 0;
    std::vector<std::string> sEntries;
    try {
        // One view of the store, so that a workbench saving meanwhile is seen whole or not at all.
        cR.Snapshot([&] {
            cR.SetValueKey("MaxCount");
            if (!cR.KeyExists()) return;
            cR.SetValueType(REG_DWORD);
            lMax = integerOrZero(cR.Value());
            if (lMax < 1) {
                bLoaded = false;   // no room to load into
                return;
            }
            lMax = std::min(lMax, kMenuSlots);
            cR.SetValueKey("Count");
            cR.SetValueType(REG_DWORD);
            const std::int32_t lCount = std::clamp(integerOrZero(cR.Value()), 0, lMax);
            for (std::int32_t i = 1; i <= lCount; ++i) {
                cR.SetValueKey("File" + std::to_string(i));
                cR.SetValueType(REG_SZ);
                sEntries.push_back(stringOrEmpty(cR.Value()));
            }
        });
    } catch (const std::exception&) {
        return false;
    }
    if (!bLoaded || lMax < 1) return bLoaded;

    SetMaxFileCount(lMax);
    // The list becomes what the store holds; nothing of the earlier entries stays behind.
    std::fill(m_sFiles.begin(), m_sFiles.end(), std::string());
    std::copy(sEntries.begin(), sEntries.end(), m_sFiles.begin());
    m_lFileCount = static_cast<std::int32_t>(sEntries.size());
    return true;
}

}  // namespace tintorel
