#pragma once
// The font a layout asks for, as this computer can draw it.

#include "ReportLayout.h"

#include <QFont>

namespace ReportFonts {

// The family as named when it is installed. The TH Sarabun fonts are often missing on Linux,
// where fonts-thai-tlwg's Laksaman is the same design drawn 1/0.66 larger; fontconfig's own
// rule shrinks it with a matrix that Qt does not apply, so the size is scaled here instead.
// Otherwise a missing family is left to the platform's own choice.
QFont resolve(const ReportFont &font);

} // namespace ReportFonts
