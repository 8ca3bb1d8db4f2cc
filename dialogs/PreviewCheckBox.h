#pragma once

#include <functional>

#include <QCheckBox>

namespace tintorel {

// The "&Preview" check box of a parameter dialog: ticked unless the user unticked it the last
// time, the state being kept in the settings store under the product key as sSetting (a
// 32-bit 1 or 0). Each click keeps the new state and tells fnSwitched. A store that cannot be
// read gives a ticked box; one that cannot be written keeps the box as clicked, unstored.
class PreviewCheckBox : public QCheckBox {
    Q_OBJECT
public:
    PreviewCheckBox(const char* sSetting, std::function<void(bool)> fnSwitched, QWidget* pParent);

private:
    const char* m_sSetting;
};

// The stored state of the preview check box named sSetting; true when none is stored.
bool StoredPreviewChoice(const char* sSetting);

}  // namespace tintorel
