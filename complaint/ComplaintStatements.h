#pragma once
// What the intake and the processing windows both read about a complaint, without widgets: the
// rights levels, the drop-down lists of a handling record and the address register. Both windows
// and the schema test run these same texts.

#include <QString>

namespace ComplaintStatements {

// Rights levels (mn_items.mm_id): 1 intake and processing, 2 intake, 3 processing. Only 1 and 2
// may receive, 1 and 3 may process; the officers a complaint can be handed to are those of level 3.
inline constexpr int kIntakeAndProcessing = 1;
inline constexpr int kIntakeOnly = 2;
inline constexpr int kProcessingOnly = 3;

// The drop-down lists of a handling record.
QString typeList();    // type_org
QString problemList(); // call_status
QString actionList();  // in_action
QString officerList(); // members of rights level 3

// The address cascade: provinces, the districts of :chw_id, the sub-districts of :chw_id and :amp_id.
QString provinceList();
QString districtList();
QString subDistrictList();

} // namespace ComplaintStatements
