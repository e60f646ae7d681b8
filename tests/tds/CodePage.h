#pragma once

#include <QByteArray>
#include <QString>

// The single-byte (and double-byte) code pages of varchar values. The plant
// runs Korean_Wansung_CI_AS: its varchar columns hold code page 949.
namespace codepage
{

// The code page of a collation's locale, as iconv names it; CP949 for any
// locale not known here.
const char* ofLcid(quint32 lcid);

// A text in a code page. A character the code page lacks becomes '?', as
// SQL Server stores it in a varchar column.
QByteArray encode(const QString& text, const char* codePage);
QString decode(const QByteArray& bytes, const char* codePage);

} // namespace codepage
