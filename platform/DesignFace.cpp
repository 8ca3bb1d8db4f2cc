/*
 * Finds one typeface in a font folder and builds fonts from it. The first request for the family
 * runs loadFace, and its answer is kept for the rest of the run, an empty one included.
 */
#include "platform/DesignFace.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace tintorel {
namespace {

QString loadFace() {
    const QString sFolder = qEnvironmentVariableIsSet("TINTOREL_FONT_DIR") ? qEnvironmentVariable("TINTOREL_FONT_DIR")
                                                                          : QString::fromLatin1(kDesignFaceFolder);
    // Only the regular face: the package's bold file draws no heavier than it, so bold text is
    // the regular face emboldened.
    const QString sPath = QDir(sFolder).filePath(QStringLiteral("tahoma.ttf"));
    if (!QFile::exists(sPath)) return QString();
    // A file Qt can't load gives the id -1, whose family list is empty, so a broken file ends in
    // the same empty name as a missing one.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(sPath));
    return families.contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma") : QString();
}

}  // namespace

QString DesignFaceFamily() {
    static const QString s_sFamily = loadFace();
    return s_sFamily;
}

QFont DesignFont(double dPoints, bool bBold) {
    QFont cFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString sFamily = DesignFaceFamily();
    if (!sFamily.isEmpty()) cFont.setFamilies({sFamily});
    cFont.setStyleHint(QFont::SansSerif);
    cFont.setPointSizeF(dPoints);
    cFont.setBold(bBold);
    return cFont;
}

}  // namespace tintorel
