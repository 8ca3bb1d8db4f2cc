#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QFrame>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include "platform/ScreenMetrics.h"


namespace tintorel {

// The saved form of a control's container: named whole-number settings, names compared
// without regard to case. A setting equal to its default is not written; a missing one reads
// as its default. Booleans are stored as 1 and 0.
class PropertyBag {
public:
    std::int64_t ReadProperty(const QString& sName, std::int64_t lDefault) const;
    void WriteProperty(const QString& sName, std::int64_t lValue, std::int64_t lDefault);
    // The stored settings in the order they were written.
    const std::vector<std::pair<QString, std::int64_t>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<QString, std::int64_t>> m_entries;
};

// A progress-bar control: a container holding one child progress widget (a QProgressBar),
// which it creates, restyles, recreates and destroys. Every property lives in the control's
// own fields, which stay authoritative; a set that changes a field passes the value on to the
// child when there is one, and a child made later is given the stored values.
//
// The child models the window system's progress control, which QProgressBar does not match
// on its own: a position outside the range is clamped, not ignored; the range is applied
// before every position; a step of its own (10 until Step is set) drives StepIt, which starts
// again from the minimum once it passes the maximum.
//
// Colours are OLE_COLOR values; a system colour is translated through the palette, and one
// that cannot be translated is sent as -1, the child's default colour.
//
// Border styles: 0 none, 1 a thin edge around the bar, 2 a sunken edge around the control.
class ProgressBar : public QFrame {
    Q_OBJECT
public:
    static constexpr OLE_COLOR kDefaultForeColor = kSystemColourFlag | COLOR_HIGHLIGHT;
    static constexpr OLE_COLOR kDefaultBackColor = kSystemColourFlag | COLOR_BTNFACE;
    // The window system's own step for a new progress control.
    static constexpr std::int32_t kChildDefaultStep = 10;

    // A new control without a child, every field at its initial value (Min 1, Max 100,
    // Step 1, Position 0, BackColor 0, ForeColor the highlight colour, not smooth,
    // horizontal, no border).
    explicit ProgressBar(QWidget* pParent = nullptr);
    ~ProgressBar() override;

    // A control placed new by a designer: a child, border style 1, the container's
    // background colour as BackColor.
    void InitProperties();
    // A control loaded from its container's saved form, as the status strip's bar starts.
    void ReadProperties(const PropertyBag& cBag);
    void WriteProperties(PropertyBag& cBag) const;

    std::int32_t Orientation() const { return m_eOrientation; }
    void SetOrientation(std::int32_t eOrientation);
    std::int32_t Min() const { return m_lMin; }
    void SetMin(std::int32_t lMin);
    std::int32_t Max() const { return m_lMax; }
    void SetMax(std::int32_t lMax);
    bool Smooth() const { return m_bSmooth; }
    void SetSmooth(bool bSmooth);
    std::int32_t BorderStyle() const { return m_eBorderStyle; }
    void SetBorderStyle(std::int32_t eBorderStyle);
    OLE_COLOR BackColor() const { return m_oBackColor; }
    void SetBackColor(OLE_COLOR oNewBackColor);
    OLE_COLOR ForeColor() const { return m_oForeColor; }
    void SetForeColor(OLE_COLOR oNewForeColor);
    std::int32_t Position() const { return m_lPosition; }
    void SetPosition(std::int32_t lPos);
    std::int32_t Step() const { return m_lStep; }
    void SetStep(std::int32_t lStep);

    // With a child: the child adds its own step to its own position (Position is not
    // changed). Without one: Position grows by Step.
    void StepIt();

    // The child progress widget; nullptr while there is none.
    QProgressBar* hWnd() const { return m_pBar; }

    // What the child currently shows, for tests and for the progress relay's throttle.
    std::int32_t ChildPosition() const { return m_lChildPos; }
    std::int32_t ChildStep() const { return m_lChildStep; }
    bool ChildHasEdge() const { return m_bChildEdge; }
    std::int32_t ChildBackColor() const { return m_lChildBack; }
    std::int32_t ChildBarColor() const { return m_lChildBar; }

    // The published description of a member ("Min", "StepIt", ...); "" for another name.
    static QString MemberDescription(const QString& sMember);

signals:
    // A set stored a new value of the named property.
    void propertyChanged(const QString& sName);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void CreateBar();
    void DestroyBar();
    void RecreateBar();
    void ApplyRange();
    void SendPosition(std::int32_t lPos);
    void SendRange(std::int32_t lMin, std::int32_t lMax);
    void RestyleChild();
    void PlaceChild();

    QPointer<QProgressBar> m_pBar;
    OLE_COLOR m_oBackColor = 0;
    OLE_COLOR m_oForeColor = kDefaultForeColor;
    bool m_bSmooth = false;
    std::int32_t m_eOrientation = 0;
    std::int32_t m_eBorderStyle = 0;
    std::int32_t m_lPosition = 0;
    std::int32_t m_lMin = 1;
    std::int32_t m_lMax = 100;
    std::int32_t m_lStep = 1;

    // The child's own state, as the window system's control would keep it.
    std::int32_t m_lChildMin = 0;
    std::int32_t m_lChildMax = 100;
    std::int32_t m_lChildPos = 0;
    std::int32_t m_lChildStep = kChildDefaultStep;
    std::int32_t m_lChildBack = -1;
    std::int32_t m_lChildBar = -1;
    bool m_bChildEdge = false;
};

}  // namespace tintorel
