/*
 * Swaps pictures between an undo step and its document through DocumentHistory::Exchange, the same
 * call for both directions, with m_bDone deciding whether a swap is due. The history must outlive
 * its steps, as each holds a reference and calls Forget when destroyed.
 */
#include "documents/PictureStep.h"

#include <utility>

#include "documents/DocumentHistory.h"
#include "engine/OperationTable.h"

namespace tintorel {

PictureStep::PictureStep(DocumentHistory& cHistory, StepContent&& tContent)
    : m_cHistory(cHistory), m_tContent(std::move(tContent)) {
    setText(m_tContent.sName);
}

PictureStep::~PictureStep() { m_cHistory.Forget(m_tContent.uBudgetEntry); }

void PictureStep::undo() {
    if (!m_bDone) return;
    m_cHistory.Exchange(m_tContent.cOther, m_tContent.uBudgetEntry);
    m_bDone = false;
}

void PictureStep::redo() {
    if (m_bDone) return;
    m_cHistory.Exchange(m_tContent.cOther, m_tContent.uBudgetEntry);
    m_bDone = true;
}

StepContent PictureStep::Take() {
    StepContent tOut = std::move(m_tContent);
    // The move leaves a plain number in place, so it is zeroed by hand: the entry now goes with
    // the returned content, and this step's destructor must not forget it.
    m_tContent.uBudgetEntry = 0;
    return tOut;
}

QString StepName(const OperationInfo& op) {
    QString sName = QString::fromUtf8(op.caption.data(), static_cast<qsizetype>(op.caption.size()));
    if (sName.endsWith(QStringLiteral("..."))) sName.chop(3);
    // "&&" stands for one "&"; a single "&" marks the access key.
    sName.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // "A && &B" has its pair held as a placeholder by now, so this drops only the access key and
    // the name ends as "A & B".
    sName.remove(u'&');
    sName.replace(u'\x01', u'&');
    return sName;
}

}  // namespace tintorel
