/*
 * Sets the name that Qt reports for the application.
 */
#include "shell/ApplicationName.h"

#include <QCoreApplication>
#include <QString>

namespace tintorel {

void NameApplication() { QCoreApplication::setApplicationName(QStringLiteral("tintorel")); }

}  // namespace tintorel
