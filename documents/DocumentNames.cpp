/*
 * Works out the names and titles a document is shown under, from text alone and without touching a
 * file. ShownWindowTitle undoes the doubling that PlainWindowTitle does.
 */
#include "documents/DocumentNames.h"

namespace tintorel {

QString SuggestedSaveName(const QString& sFIleName) {
    const qsizetype iNameStart = sFIleName.lastIndexOf(u'/') + 1;
    const qsizetype iDot = sFIleName.lastIndexOf(u'.');
    // iDot is also the number of characters before the dot: "ab.c" has 2 and gives "ab.bmp".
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

QString ShownWindowTitle(const QString& sTitle, bool bModified) {
    const QString kMark = QStringLiteral("[*]");
    QString s = sTitle;
    qsizetype i = s.indexOf(kMark);
    while (i >= 0) {
        // A run of marks: pairs are literal ones, an odd one out (the last) is the mark.
        qsizetype iEnd = i;
        int iCount = 0;
        while (s.mid(iEnd, kMark.size()) == kMark) {
            iEnd += kMark.size();
            ++iCount;
        }
        // Three marks in a row, when modified, become "[*][*]*" here and "[*]*" in the end.
        if (iCount % 2 != 0) {
            s.replace(iEnd - kMark.size(), kMark.size(), bModified ? QStringLiteral("*") : QString());
            iEnd -= kMark.size() - (bModified ? 1 : 0);
        }
        i = s.indexOf(kMark, iEnd);
    }
    // Left until last, as a pair made single earlier would be taken for the "changed" mark.
    s.replace(QStringLiteral("[*][*]"), kMark);
    return s;
}

QString SizeText(std::int32_t lWidth, std::int32_t lHeight) {
    return QString::number(lWidth) + QStringLiteral(" x ") + QString::number(lHeight);
}

}  // namespace tintorel
