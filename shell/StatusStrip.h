#pragma once

#include <cstdint>
#include <vector>

#include <QLabel>
#include <QString>
#include <QWidget>

namespace tintorel {

class ProgressBar;

// A pane of the strip: a text too long for it ends in "…", and then the whole of it is the
// pane's tooltip.
class StatusPane : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The text as the pane shows it.
    QString ShownText() const;
    void SetPaneText(const QString& sText);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QRect TextArea() const;
    void UpdateToolTip();
};

// The status strip along the main window's bottom edge (picStatus): the message pane
// lblStatus, the active picture's zoom lblZoom, its name lblImage, its size lblSize, and the
// progress bar prgMain lying exactly over the message pane. The layout is designed in twips and shown in whole pixels
// (twips / the screen's twips per pixel); the panes use the design face at 8.25 points
// and show their texts as plain text.
class StatusStrip : public QWidget {
    Q_OBJECT
public:
    // Design geometry, in twips.
    static constexpr std::int32_t kHeight = 315;
    static constexpr std::int32_t kPaneTop = 60;
    static constexpr std::int32_t kPaneHeight = 255;
    static constexpr std::int32_t kStatusWidth = 5055;
    static constexpr std::int32_t kImageLeft = 5100;
    static constexpr std::int32_t kSideWidth = 1515;

    explicit StatusStrip(QWidget* pParent = nullptr);

    // Each argument that is not "#" becomes its pane's text after one space.
    void SetStatus(const QString& sMain, const QString& sImage, const QString& sSize);

    // The zoom pane's text ("200%"), after one space.
    void SetZoomText(const QString& sZoom);

    // picStatus_Resize for an inner width of lWidthTwips: the wide layout while at least 64
    // pixels remain for the message pane beside the right-hand panes (each 2 pixels after the
    // one before), the narrow one (the message pane alone across the strip) otherwise.
    void LayOut(std::int32_t lWidthTwips);

    // Paints the strip and the progress bar at once, for a caller that runs with no event
    // loop.
    void RepaintNow();

    StatusPane* lblStatus() const { return m_pStatus; }
    StatusPane* lblZoom() const { return m_pZoom; }
    StatusPane* lblImage() const { return m_pImage; }
    StatusPane* lblSize() const { return m_pSize; }
    ProgressBar* prgMain() const { return m_pProgress; }
    int TwipsPerPixel() const;

    // Pane geometry in twips, as the layout last set it.
    std::int32_t StatusWidthTwips() const { return m_lStatusWidth; }
    std::int32_t ZoomLeftTwips() const { return m_right[0].lLeft; }
    std::int32_t ImageLeftTwips() const { return m_right[1].lLeft; }
    std::int32_t SizeLeftTwips() const { return m_right[2].lLeft; }
    // The zoom pane's width: what " 1600%" takes in the pane's face, inside its border.
    std::int32_t ZoomWidthTwips() const { return m_right[0].lWidth; }
    // The room the right-hand panes take with the gaps in front of them.
    std::int32_t RightRoomTwips() const;
    std::int32_t ProgressWidthTwips() const { return m_lProgressWidth; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void Place();

    // A pane right of the message pane, left to right: its width never changes, its left
    // edge follows the one before.
    struct RightPane {
        QWidget* pWidget;
        std::int32_t lLeft;
        std::int32_t lWidth;
    };

    StatusPane* m_pStatus;
    StatusPane* m_pZoom;
    StatusPane* m_pImage;
    StatusPane* m_pSize;
    ProgressBar* m_pProgress;
    std::vector<RightPane> m_right;
    std::int32_t m_lStatusLeft = 0;   // m: the margin on both sides of the strip
    std::int32_t m_lStatusWidth = kStatusWidth;
    std::int32_t m_lProgressWidth = kStatusWidth;
};

}  // namespace tintorel
