#pragma once
#include <QString>

// The maker's contact lines: the about box, the Help menu and the window's contact
// label show these.
namespace AboutTexts {

inline QString company() { return QStringLiteral("Halvern CO."); }
inline QString email() { return QStringLiteral("E-mail: support@halvern.example"); }
inline QString telephone() { return QStringLiteral("Tel: 028 0000 0000"); }
inline QString web() { return QStringLiteral("www.halvern.example"); }

} // namespace AboutTexts
