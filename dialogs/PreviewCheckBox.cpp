/*
 * Ties a check box to one 32-bit setting under the current user's product key: read once while the
 * box is built, written again on each click before the caller's function hears the new state.
 */
#include "dialogs/PreviewCheckBox.h"

#include <exception>
#include <optional>
#include <utility>

#include "platform/cRegistry.h"

namespace tintorel {
namespace {

cRegistry previewValue(const char* sSetting) {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kProductKey);
    cR.SetValueKey(sSetting);
    return cR;
}

void keepPreviewChoice(const char* sSetting, bool bOn) {
    try {
        cRegistry cR = previewValue(sSetting);
        cR.SetValueType(REG_DWORD);
        cR.SetValue(SettingValue(std::int32_t{bOn ? 1 : 0}));
    } catch (const std::exception&) {
        // Only keeping the choice failed; the box shows it all the same.
    }
}

}  // namespace

bool StoredPreviewChoice(const char* sSetting) {
    cRegistry cR = previewValue(sSetting);
    cR.SetDefault(SettingValue(std::int32_t{1}));
    const std::optional<std::int32_t> lOn = cR.Value().AsInteger();
    // A stored value that does not read as an integer counts as ticked, like the default of 1.
    return !lOn || *lOn != 0;
}

// Only the pointer sSetting is kept, so its text must outlive the box, as a string literal does.
PreviewCheckBox::PreviewCheckBox(const char* sSetting, std::function<void(bool)> fnSwitched, QWidget* pParent)
    : QCheckBox(QStringLiteral("&Preview"), pParent), m_sSetting(sSetting) {
    setObjectName(QStringLiteral("chkPreview"));
    setChecked(StoredPreviewChoice(sSetting));
    // clicked, unlike toggled, is not emitted by setChecked, so a state set from code is neither
    // stored nor reported.
    connect(this, &QCheckBox::clicked, this, [this, fn = std::move(fnSwitched)](bool bOn) {
        keepPreviewChoice(m_sSetting, bOn);
        if (fn) fn(bOn);
    });
}

}  // namespace tintorel
