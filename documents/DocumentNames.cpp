#include "documents/DocumentNames.h"

namespace tintorel {

QString SuggestedSaveName(const QString& sFIleName) {
    const qsizetype iNameStart = sFIleName.lastIndexOf(u'/') + 1;
    const qsizetype iDot = sFIleName.lastIndexOf(u'.');
    if (iDot > iNameStart && iDot >= 2) return sFIleName.left(iDot) + QStringLiteral(".bmp");
    return sFIleName + QStringLiteral(".bmp");
}

QString FileTitleOf(const QString& sName) {
    const qsizetype i = sName.lastIndexOf(u'/');
    return i < 0 ? sName : sName.mid(i + 1);
}

QString PlainWindowTitle(const QString& sTitle) {
    QString s = sTitle;
    s.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return s;
}

QString SizeText(std::int32_t lWidth, std::int32_t lHeight) {
    return QString::number(lWidth) + QStringLiteral(" x ") + QString::number(lHeight);
}

}  // namespace tintorel
