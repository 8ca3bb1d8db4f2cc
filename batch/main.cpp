// tintorel-batch: the workbench's engine on picture files, from the command line.
#include <QCoreApplication>
#include <QtGlobal>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "host/core/pending_temp_files.h"
#include "host/qt/QtPictureLoader.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails with a message; a termination signal during the
    // save takes the temporary file with it.
    tintorel::host::IgnoreFileSizeSignal();
    tintorel::host::RemovePendingTempFilesOnTermination();
    // Qt's image readers report damaged files on their own; the batch's one line says it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    tintorel::hostqt::InstallQtPictureLoader();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tintorel::batch::RunBatch(args, std::cout, std::cerr);
}
