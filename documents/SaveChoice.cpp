/*
 * Builds the Save dialog's filter text from the writer's format list, turns the dialog's answer
 * into a path and format, and keeps the last quality in the settings store. Filter and lookup both
 * follow the order of hostqt::SaveFormats(), so a filter index finds its format without a separate
 * table.
 */
#include "documents/SaveChoice.h"

#include <QStringList>

#include "platform/cRegistry.h"

namespace tintorel {
namespace {

using hostqt::SaveFormatInfo;

cRegistry qualitySetting() {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kProductKey);
    cR.SetValueKey("SaveQuality");
    cR.SetValueType(REG_DWORD);
    return cR;
}

}  // namespace

QString SaveFilter() {
    QString s;
    for (const SaveFormatInfo& info : hostqt::SaveFormats()) {
        QStringList patterns;
        for (const QString& sExtension : QString::fromLatin1(info.sExtensions).split(u';')) patterns << "*." + sExtension;
        const QString sPatterns = patterns.join(u';');
        // Extensions "JPG;JPEG" under the type name "JPEG Files" would add "JPEG Files
        // (*.JPG;*.JPEG)|*.JPG;*.JPEG|".
        s += QString::fromLatin1(info.sTypeName) + " (" + sPatterns + ")|" + sPatterns + "|";
    }
    return s + QStringLiteral("All Files (*.*)|*.*");
}

SaveChoice ChooseSaveFormat(const QString& sPath, std::int32_t iFilterIndex) {
    if (const auto eNamed = hostqt::SaveFormatOfName(sPath.toStdString())) return {sPath, *eNamed};
    const auto formats = hostqt::SaveFormats();
    // All Files comes after the last format, so its index is formats.size() + 1 and ends here, as
    // do 0 and negative numbers.
    if (iFilterIndex < 1 || static_cast<std::size_t>(iFilterIndex) > formats.size()) return {sPath, hostqt::SaveFormat::Bitmap};
    const SaveFormatInfo& info = formats[static_cast<std::size_t>(iFilterIndex - 1)];
    const QString sExtension = QString::fromLatin1(info.sExtensions).section(u';', 0, 0);
    return {sPath + u'.' + sExtension, info.eFormat};
}

std::int32_t LastSaveQuality() {
    try {
        cRegistry cR = qualitySetting();
        cR.SetDefault(SettingValue(hostqt::kDefaultQuality));
        const std::optional<std::int32_t> lValue = cR.Value().AsInteger();
        // A stored number outside 1 to 100 is passed over, so callers get a usable quality.
        if (lValue && *lValue >= 1 && *lValue <= 100) return *lValue;
    } catch (const std::exception&) {
        // a store that can't be read gives the default, as one without the value does
    }
    return hostqt::kDefaultQuality;
}

void KeepSaveQuality(std::int32_t lQuality) {
    try {
        cRegistry cR = qualitySetting();
        cR.SetValue(SettingValue(lQuality));
    } catch (const std::exception&) {
        // the picture is saved all the same; the next save starts at the default again
    }
}

}  // namespace tintorel
