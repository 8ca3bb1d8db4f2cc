#pragma once

#include "engine/OperationTable.h"

namespace tintorel {

// A picture operation as it last ran, for Repeat: the table entry (kept whole, as a document
// may run a variant of an entry) and the parameters it ran with.
struct LastOperation {
    OperationInfo op;
    OpArgs args;
};

}  // namespace tintorel
