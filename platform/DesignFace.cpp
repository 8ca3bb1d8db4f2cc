#include "platform/DesignFace.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace tintorel {
namespace {

QString loadFace() {
    const QString sFolder = qEnvironmentVariableIsSet("TINTOREL_FONT_DIR") ? qEnvironmentVariable("TINTOREL_FONT_DIR")
                                                                          : QString::fromLatin1(kDesignFaceFolder);
    const QDir cDir(sFolder);
    QString sFamily;
    for (const char* sFile : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString sPath = cDir.filePath(QString::fromLatin1(sFile));
        if (!QFile::exists(sPath)) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(sPath));
        if (sFamily.isEmpty() && families.contains(QStringLiteral("Tahoma"))) sFamily = QStringLiteral("Tahoma");
    }
    return sFamily;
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
