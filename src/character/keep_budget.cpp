#include "character/keep_budget.h"

#include "character/frame_store.h"

qint64 KeepBudget::keptBytes() const
{
    qint64 kept = 0;
    for (const FrameStore *member : members)
        kept += member->storedBytes();
    return kept;
}

qint64 KeepBudget::roomFor(const FrameStore *store) const
{
    return qMax<qint64>(bytes - (keptBytes() - store->storedBytes()), 0);
}
