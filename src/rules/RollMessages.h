#pragma once

#include "base/MessageBox.h"

// The operator's messages of roll checking. Each box holds two texts, in the
// order of languages the plant wrote for it; an empty title shows the
// application's title.
namespace RollMessages
{

Message noBaseRoll();           // a roll entered while the base roll field is empty
Message noRollNumber();         // Enter on an empty roll field
Message sameRollTwice();        // both roll fields hold the same roll number
Message existenceQueryFailed(); // server error on the existence query
Message detailQueryFailed();    // server error on the detail query
Message rollNotFound();         // no such roll was produced
Message alreadyShipped();       // the roll has left the plant
Message alreadyMerged();        // the roll was merged into another roll
Message notInspected();         // the roll is not inspected and not exempt
Message lotDiffers();           // the merge roll's LOT NO is not the base roll's
Message registerQueryFailed();  // server error on the count or duplicate query
Message alreadyRecorded();      // the roll already has a check row
Message insertFailed();         // the check row could not be written
Message deleteFailed();         // the load's check rows could not be deleted
Message codesDiffer();          // yarn type or weave codes differ from the base roll's
Message loopLengthsDiffer();    // loop lengths differ from the base roll's

} // namespace RollMessages
