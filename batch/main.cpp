// tintorel-batch: the workbench's engine on picture files, from the command line.
#include <QCoreApplication>
#include <QtGlobal>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/qt_codecs.h"
#include "batch/standard_streams.h"
#include "host/core/AtomicFile.h"
#include "host/core/pending_temp_files.h"

int main(int argc, char** argv) {
    tintorel::batch::HoldClosedStandardStreams();
    // A write past the file-size limit fails with a message; a termination signal during the
    // save takes the temporary file with it. A closed pipe on standard output fails the write
    // with EPIPE, which is reported in one line, instead of killing the process unheard.
    tintorel::host::IgnoreFileSizeSignal();
    tintorel::host::RemovePendingTempFilesOnTermination();
    std::signal(SIGPIPE, SIG_IGN);
    // Read once here, before pictures are saved on several threads.
    tintorel::host::FileCreationMask();
    // Qt's image readers report damaged files on their own; the batch's one line says it.
    // Set once, before any thread loads a picture.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    tintorel::batch::InstallQtCodecs();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tintorel::batch::RunBatch(args, std::cout, std::cerr);
}
