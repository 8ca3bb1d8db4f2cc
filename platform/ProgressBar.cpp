/*
 * Holds the properties of a progress bar and drives a child QProgressBar so that it acts like the
 * window system's control. Two sets of values are kept: the properties as the caller set them, and
 * the m_lChild fields with what the child was given. A setter ignores an unchanged value;
 * otherwise it stores the new one, passes it to the child if there is one, and emits
 * propertyChanged. InitProperties and ReadProperties create the child. A change of orientation or
 * smoothness replaces it, and RecreateBar then restores range, position, border and colours.
 */
#include "platform/ProgressBar.h"

#include <algorithm>

#include <QProgressBar>
#include <QResizeEvent>

namespace tintorel {

std::int64_t PropertyBag::ReadProperty(const QString& sName, std::int64_t lDefault) const {
    for (const auto& [sKey, lValue] : m_entries)
        if (sKey.compare(sName, Qt::CaseInsensitive) == 0) return lValue;
    return lDefault;
}

// Names are compared without regard to case, and the old entry is removed first, so a name is held
// once at most. A default value is not stored: writing Max as 250 and then as 100 leaves no entry,
// and reading gives 100 again only because ReadProperties passes the same default. The defaults in
// the two methods must therefore stay equal.
void PropertyBag::WriteProperty(const QString& sName, std::int64_t lValue, std::int64_t lDefault) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const auto& e) { return e.first.compare(sName, Qt::CaseInsensitive) == 0; }),
                    m_entries.end());
    if (lValue != lDefault) m_entries.emplace_back(sName, lValue);
}

ProgressBar::ProgressBar(QWidget* pParent) : QFrame(pParent) { setFrameStyle(QFrame::NoFrame); }

ProgressBar::~ProgressBar() { DestroyBar(); }

void ProgressBar::InitProperties() {
    // Smoothness and orientation are set before CreateBar, since changing either with a child
    // present would build the child again.
    SetSmooth(false);
    SetOrientation(0);
    CreateBar();
    SetBorderStyle(1);
    const QWidget* pContainer = parentWidget() != nullptr ? parentWidget() : this;
    // The field is set directly rather than through SetBackColor, so the child keeps its default
    // background and no propertyChanged is sent.
    m_oBackColor = static_cast<OLE_COLOR>(ColorRefFromQColor(pContainer->palette().color(QPalette::Window)));
}

void ProgressBar::ReadProperties(const PropertyBag& cBag) {
    SetSmooth(cBag.ReadProperty("Smooth", 0) != 0);
    SetOrientation(static_cast<std::int32_t>(cBag.ReadProperty("Orientation", 0)));
    CreateBar();
    ApplyRange();
    // No border style has this value, so the next call can't return early as unchanged and the new
    // child does get its edge.
    m_eBorderStyle = -1;
    SetBorderStyle(static_cast<std::int32_t>(cBag.ReadProperty("BorderStyle", 1)));
    SetForeColor(static_cast<OLE_COLOR>(cBag.ReadProperty("ForeColor", kDefaultForeColor)));
    SetBackColor(static_cast<OLE_COLOR>(cBag.ReadProperty("BackColor", kDefaultBackColor)));
    SetMin(static_cast<std::int32_t>(cBag.ReadProperty("Min", 0)));
    SetMax(static_cast<std::int32_t>(cBag.ReadProperty("Max", 100)));
    SetStep(static_cast<std::int32_t>(cBag.ReadProperty("Step", 1)));
}

void ProgressBar::WriteProperties(PropertyBag& cBag) const {
    cBag.WriteProperty("BorderStyle", m_eBorderStyle, 1);
    cBag.WriteProperty("Smooth", m_bSmooth ? 1 : 0, 0);
    cBag.WriteProperty("Orientation", m_eOrientation, 0);
    cBag.WriteProperty("ForeColor", m_oForeColor, kDefaultForeColor);
    cBag.WriteProperty("BackColor", m_oBackColor, kDefaultBackColor);
    cBag.WriteProperty("Min", m_lMin, 0);
    cBag.WriteProperty("Max", m_lMax, 100);
    cBag.WriteProperty("Step", m_lStep, 1);
}

void ProgressBar::SetOrientation(std::int32_t eOrientation) {
    if (eOrientation == m_eOrientation) return;
    m_eOrientation = eOrientation;
    if (m_pBar) RecreateBar();
    emit propertyChanged("Orientation");
}

void ProgressBar::SetMin(std::int32_t lMin) {
    if (lMin == m_lMin) return;
    m_lMin = lMin;
    // The two ends change one at a time, so they can be out of order for a while. Going from
    // 0..100 to 200..300, the child is first given 200 and 100, which SendPosition sorts into
    // 100..200, and gets 200..300 once SetMax follows.
    if (m_pBar) ApplyRange();
    emit propertyChanged("Min");
}

void ProgressBar::SetMax(std::int32_t lMax) {
    if (lMax == m_lMax) return;
    m_lMax = lMax;
    if (m_pBar) ApplyRange();
    emit propertyChanged("Max");
}

void ProgressBar::SetSmooth(bool bSmooth) {
    if (bSmooth == m_bSmooth) return;
    m_bSmooth = bSmooth;
    if (m_pBar) RecreateBar();
    emit propertyChanged("Smooth");
}

void ProgressBar::SetBorderStyle(std::int32_t eBorderStyle) {
    if (eBorderStyle == m_eBorderStyle) return;
    m_eBorderStyle = eBorderStyle;
    // 2: a sunken edge around the control and none around the bar; 1: a thin edge around
    // the bar only; anything else: no edge at all.
    if (m_pBar) {
        m_bChildEdge = eBorderStyle == 1;
        RestyleChild();
    }
    if (eBorderStyle == 2) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    // The frame's width decides contentsRect, so the child is placed after the frame is set; the
    // sunken edge takes 2 pixels from each side.
    PlaceChild();
    emit propertyChanged("BorderStyle");
}

void ProgressBar::SetBackColor(OLE_COLOR oNewBackColor) {
    if (oNewBackColor == m_oBackColor) return;
    m_oBackColor = oNewBackColor;
    if (m_pBar) {
        m_lChildBack = TranslateColour(oNewBackColor);
        RestyleChild();
    }
    emit propertyChanged("BackColor");
}

void ProgressBar::SetForeColor(OLE_COLOR oNewForeColor) {
    if (oNewForeColor == m_oForeColor) return;
    m_oForeColor = oNewForeColor;
    if (m_pBar) {
        m_lChildBar = TranslateColour(oNewForeColor);
        RestyleChild();
    }
    emit propertyChanged("ForeColor");
}

void ProgressBar::SetPosition(std::int32_t lPos) {
    if (lPos == m_lPosition) return;
    // The property keeps the value as given, while the child's is clamped: 150 in a range of
    // 0..100 is stored as 150 and drawn as 100.
    m_lPosition = lPos;
    if (m_pBar) SendPosition(lPos);
    emit propertyChanged("Position");
}

void ProgressBar::SetStep(std::int32_t lStep) {
    if (lStep == m_lStep) return;
    m_lStep = lStep;
    if (m_pBar) m_lChildStep = lStep;
    emit propertyChanged("Step");
}

void ProgressBar::StepIt() {
    if (!m_pBar) {
        m_lPosition += m_lStep;
        return;
    }
    // Added in 64 bits, as a position near the 32-bit limit plus the step could overflow. In
    // 0..100 with a step of 10, 90 goes to 100 and stays there, while 95 would reach 105 and
    // starts again at 0.
    const std::int64_t lNext = std::int64_t{m_lChildPos} + m_lChildStep;
    const std::int32_t lHigh = std::max(m_lChildMin, m_lChildMax);
    // Past the end the control starts over from the beginning.
    SendPosition(lNext > lHigh ? m_lChildMin : static_cast<std::int32_t>(lNext));
}

void ProgressBar::CreateBar() {
    // Removes the previous child first, so there is one at most.
    DestroyBar();
    auto* pBar = new QProgressBar(this);
    pBar->setTextVisible(false);
    pBar->setOrientation(m_eOrientation == 1 ? Qt::Vertical : Qt::Horizontal);
    pBar->setProperty("tintorelSmooth", m_bSmooth);
    // Must be set before the calls below: RestyleChild and PlaceChild do nothing without a child,
    // and SendPosition uses the pointer unchecked.
    m_pBar = pBar;
    // A new control has the window system's defaults until it is told otherwise.
    m_lChildMin = 0;
    m_lChildMax = 100;
    m_lChildPos = 0;
    m_lChildStep = kChildDefaultStep;
    // In the two colour fields -1 stands for no colour given, and RestyleChild then uses the
    // palette's.
    m_lChildBack = -1;
    m_lChildBar = -1;
    m_bChildEdge = false;
    pBar->setRange(0, 100);
    RestyleChild();
    PlaceChild();
    pBar->show();
    // The range is still 0..100 here, so a position of 250 in 0..500 reaches the child as 100.
    // RecreateBar sends it again after ApplyRange.
    SendPosition(m_lPosition);
}

void ProgressBar::DestroyBar() {
    if (!m_pBar) return;
    QProgressBar* pBar = m_pBar;
    // Cleared before the child is hidden and deleted, so code that runs during those steps finds
    // no child to touch.
    m_pBar = nullptr;
    pBar->hide();
    pBar->setParent(nullptr);
    delete pBar;
}

void ProgressBar::RecreateBar() {
    const std::int32_t eBorderStyle = m_eBorderStyle;
    const std::int32_t lPosition = m_lPosition;
    const OLE_COLOR oBack = m_oBackColor;
    const OLE_COLOR oFore = m_oForeColor;
    CreateBar();
    // Comes before SetPosition, which would otherwise clamp the position to the new child's
    // 0..100.
    ApplyRange();
    // A field of -1 makes each set pass its value on even when it equals the old one.
    m_lPosition = -1;
    SetPosition(lPosition);
    m_eBorderStyle = -1;
    SetBorderStyle(eBorderStyle);
    m_oBackColor = static_cast<OLE_COLOR>(-1);
    SetBackColor(oBack);
    m_oForeColor = static_cast<OLE_COLOR>(-1);
    SetForeColor(oFore);
}

void ProgressBar::ApplyRange() {
    if (!m_pBar) return;
    SendRange(m_lMin, m_lMax);
    // A control that could not take the whole 32-bit range gets it cut to 16 bits.
    if (m_lChildMin != m_lMin || m_lChildMax != m_lMax)
        SendRange(static_cast<std::int16_t>(m_lMin), static_cast<std::int16_t>(m_lMax));
}

void ProgressBar::SendRange(std::int32_t lMin, std::int32_t lMax) {
    m_lChildMin = lMin;
    m_lChildMax = lMax;
    // Sending the old position again clamps it to the new range and also hands that range to
    // QProgressBar: a position of 80 becomes 50 when the range shrinks to 0..50.
    SendPosition(m_lChildPos);
}

// QProgressBar ignores a value outside its range and raises its maximum to a minimum set
// above it, so the range the control was given is applied before each value, and the value
// is clamped into it as the window system's control does.
void ProgressBar::SendPosition(std::int32_t lPos) {
    // std::clamp needs its bounds in order, and the minimum may lie above the maximum, so the two
    // are sorted first.
    const std::int32_t lLow = std::min(m_lChildMin, m_lChildMax);
    const std::int32_t lHigh = std::max(m_lChildMin, m_lChildMax);
    m_lChildPos = std::clamp(lPos, lLow, lHigh);
    if (m_pBar->minimum() != lLow || m_pBar->maximum() != lHigh) m_pBar->setRange(lLow, lHigh);
    m_pBar->setValue(m_lChildPos);   // repaints at once when the drawn fill moves
}

// Builds the whole style sheet each time, because setting one replaces the last. Any change to the
// child's colours or edge has to go through here to be seen.
void ProgressBar::RestyleChild() {
    if (!m_pBar) return;
    const QString sBack = m_lChildBack == -1 ? QStringLiteral("palette(button)") : QColorFromColorRef(m_lChildBack).name();
    const QString sBar = m_lChildBar == -1 ? QStringLiteral("palette(highlight)") : QColorFromColorRef(m_lChildBar).name();
    const QString sEdge = m_bChildEdge ? QStringLiteral("1px solid palette(dark)") : QStringLiteral("none");
    QString sChunk = QStringLiteral("background-color: %1;").arg(sBar);
    // A chunk with a fixed length of 6 pixels and a margin is drawn as separate blocks; without
    // them the fill is one smooth bar. The length is a height when the bar is vertical.
    if (!m_pBar->property("tintorelSmooth").toBool())
        sChunk += m_eOrientation == 1 ? QStringLiteral(" height: 6px; margin: 1px;") : QStringLiteral(" width: 6px; margin: 1px;");
    m_pBar->setStyleSheet(QStringLiteral("QProgressBar { border: %1; background-color: %2; } QProgressBar::chunk { %3 }")
                              .arg(sEdge, sBack, sChunk));
}

void ProgressBar::PlaceChild() {
    // Resize events can arrive before the child is created or after it is removed.
    if (m_pBar) m_pBar->setGeometry(contentsRect());
}

void ProgressBar::resizeEvent(QResizeEvent* pEvent) {
    QFrame::resizeEvent(pEvent);
    PlaceChild();
}

QString ProgressBar::MemberDescription(const QString& sMember) {
    static const std::pair<const char*, const char*> kDescriptions[] = {
        {"Orientation", "Gets/sets the orientation of the progress bar control (for vertical orientation requires "
                        "COMCTL32.DLL v4.70 or above)"},
        {"Min", "Gets/sets the minimum value of the progress bar control (for values > 64k requires COMCTL32.DLL v4.70 "
                "or above)"},
        {"Max", "Gets/sets the maximum value of the progress bar control (for values > 64k requires COMCTL32.DLL v4.70 "
                "or above)"},
        {"Smooth", "Gets/sets whether the progress bar is shown as a smooth bar rather than a segmented one. (Smooth "
                   "bars require COMCTL32.DLL v4.70 or above)"},
        {"hWnd", "Gets the hWnd of the control.  The progress bar itself is the only child of the control."},
        {"BorderStyle", "Gets/sets the border style of the progress bar."},
        {"BackColor", "Gets/sets the back color of the progress bar control (requires COMCTL32.DLL v4.71 or above)"},
        {"ForeColor", "Gets/sets the bar color of the progress bar control (requires COMCTL32.DLL v4.71 or above)"},
        {"Position", "Gets/sets the position of the progress bar control l (for values > 64k requires COMCTL32.DLL "
                     "v4.70 or above)"},
        {"Step", "Gets/sets the amount the progress position will be incremented when the StepIt method is called."},
        {"StepIt", "Steps the progress position up by the amount specified in the Step property."},
    };
    // Names must match exactly here, letter case included, unlike those in PropertyBag; an unknown
    // name gives an empty text.
    for (const auto& [sName, sText] : kDescriptions)
        if (sMember == QLatin1String(sName)) return QString::fromLatin1(sText);
    return {};
}

}  // namespace tintorel
