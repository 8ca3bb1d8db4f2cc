#pragma once

#include <cstdint>

#include <QString>
#include <QUndoCommand>

#include "pixel/cDIBSection.h"

namespace tintorel {

class DocumentHistory;
struct OperationInfo;

// What one step of a document's history keeps: its name for the Edit menu, the picture on
// the other side of the step from the document's present one (the picture before the
// operation while the step is done, its result while it is undone) and its entry in the
// shared memory budget (0: none).
struct StepContent {
    QString sName;
    cDIBSection cOther;
    std::uint64_t uBudgetEntry = 0;
};

// One picture operation as an undoable step. Undo and redo exchange the document's picture
// with the one the step keeps, so neither copies a pixel and redo gives back exactly the
// result the operation made. The step knows which side of it the document is on: pushed
// onto the stack it is done already (the operation ran), so the redo the stack calls then
// changes nothing, and a repeated undo or redo changes nothing either.
class PictureStep : public QUndoCommand {
public:
    PictureStep(DocumentHistory& cHistory, StepContent&& tContent);
    ~PictureStep() override;

    void undo() override;
    void redo() override;

    bool Done() const { return m_bDone; }
    // The stack is being rebuilt with this step undone: the document is on its near side.
    void MarkUndone() { m_bDone = false; }
    const cDIBSection& OtherPicture() const { return m_tContent.cOther; }
    // Hands over what the step keeps, leaving it empty (for a rebuilt stack).
    StepContent Take();

private:
    DocumentHistory& m_cHistory;
    StepContent m_tContent;
    bool m_bDone = true;
};

// The name a step of op takes: its menu caption without the access key or the dots that
// say a dialog follows ("Add &Noise..." gives "Add Noise").
QString StepName(const OperationInfo& op);

}  // namespace tintorel
