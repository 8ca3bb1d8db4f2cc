/*
 * Makes Qt usable in a fuzz process, quietly and once.
 */
#include <QCoreApplication>
#include <QtGlobal>

#include "fuzz_support.h"

namespace tintorel::fuzz {

void StartQt() {
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char sName[] = "tintorel-fuzz";
    static char* argv[] = {sName, nullptr};
    static QCoreApplication* pApp = nullptr;
    if (pApp != nullptr) return;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    pApp = new QCoreApplication(argc, argv);   // lives as long as the process
}

}  // namespace tintorel::fuzz
