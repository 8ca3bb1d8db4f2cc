#pragma once

#include <QComboBox>

namespace tintorel {

// A drop-down list whose closed box shows an entry too long for it cut short with "…" and
// the whole of it as a tooltip; the list itself, when it drops down, is as wide as its
// longest entry.
class ElidingList : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingList(QWidget* pParent = nullptr);

    // The text the closed box shows for the current entry.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QRect TextArea() const;
    void UpdateToolTip();
};

}  // namespace tintorel
