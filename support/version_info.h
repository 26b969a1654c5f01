// The program's version information: name/value texts compiled into the executable from the
// project version and the product texts, read back by file path.
#pragma once

#include <QList>
#include <QString>

struct TVersionItem {
    QString Name;
    QString Value;
};

// Fills the items' values from FileName's version information ("FileVersion", "CompanyName",
// "LegalCopyright", "Comments", "CopyrightYear", "ProductName", "FileDescription"...). Only the
// running program carries version information. False when the file has none or no translation
// entry; items not found keep their value.
bool ReadVersionStrings(const QString& FileName, QList<TVersionItem>& Items);

// A value of the file's version information by its path in the classic query form
// ("\\VarFileInfo\\Translation", "\\StringFileInfo\\040904e4\\FileVersion"). False when missing.
bool QueryVersionValue(const QString& FileName, const QString& SubBlock, QByteArray& Value);

// The running program's "FileVersion", read on first use and kept.
QString ProgramFileVersion();
