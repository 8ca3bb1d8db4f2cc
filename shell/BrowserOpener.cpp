/*
 * Checks a request, then starts a child process for the accepted address and returns before its
 * outcome is known. Each process object is a child of the opener, which is how the destructor
 * finds those still running. Otherwise the handlers connected in Execute free it.
 */
#include "shell/BrowserOpener.h"

#include <QProcess>

namespace tintorel {

BrowserOpener::BrowserOpener(QObject* pParent) : QObject(pParent) {}

BrowserOpener::~BrowserOpener() {
    for (QProcess* pProcess : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        if (pProcess->state() == QProcess::NotRunning) continue;
        // Destroying a running QProcess kills it; this one is left to finish on its own.
        pProcess->disconnect();
        pProcess->setParent(nullptr);
    }
}

std::int32_t BrowserOpener::Execute(QWidget*, const std::string& sOperation, const std::string& sFile,
                                    const std::string& sParameters, const std::string&, std::int32_t) {
    const QString sVerb = QString::fromStdString(sOperation);
    // An empty verb counts as "open" and case is ignored, so "OPEN" passes and "print" is refused.
    const bool bOpen = sVerb.isEmpty() || sVerb.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0;
    if (!bOpen || !sParameters.empty() || !hostqt::IsWebAddress(sFile)) return hostqt::SE_ERR_ACCESSDENIED;

    auto* pProcess = new QProcess(this);
    pProcess->setProgram(m_sProgram);
    pProcess->setArguments({QString::fromStdString(sFile)});
    pProcess->setStandardInputFile(QProcess::nullDevice());
    pProcess->setStandardOutputFile(QProcess::nullDevice());
    pProcess->setStandardErrorFile(QProcess::nullDevice());
    // A program that cannot start raises errorOccurred but not finished, so the object is freed
    // here in that case alone and Failed comes once.
    connect(pProcess, &QProcess::errorOccurred, this, [this, pProcess](QProcess::ProcessError eError) {
        if (eError != QProcess::FailedToStart) return;   // a crash also ends in finished
        pProcess->deleteLater();
        emit Failed();
    });
    connect(pProcess, &QProcess::finished, this, [this, pProcess](int iCode, QProcess::ExitStatus eStatus) {
        pProcess->deleteLater();
        if (eStatus != QProcess::NormalExit || iCode != 0) emit Failed();
    });
    pProcess->start();
    return hostqt::kShellSuccess;
}

}  // namespace tintorel
