/*
 * Every figure is summed afresh from the member stores, so nothing here goes stale as they decode
 * or drop frames. A store joins with a claim, roomFor works out its share from the others' bytes,
 * and settleAfterGrowthOf enforces the limits.
 */
#include "character/keep_budget.h"

#include "character/frame_store.h"

#include <algorithm>

qint64 KeepBudget::keptBytes() const
{
    qint64 kept = 0;
    for (const Member &member : members)
        kept += member.store->storedBytes();
    return kept;
}

KeepBudget::Claim KeepBudget::claimOf(const FrameStore *store) const
{
    for (const Member &member : members) {
        if (member.store == store)
            return member.claim;
    }
    // A store that has not joined counts as the lesser claim.
    return Claim::WhileItFits;
}

qint64 KeepBudget::roomFor(const FrameStore *store) const
{
    const Claim claim = claimOf(store);
    qint64 others = 0;
    qint64 othersOfTheClaim = 0;
    for (const Member &member : members) {
        // Lesser claims are skipped because they yield to this store. With limits 100 and 60, a
        // First store keeping 50 and a lesser one keeping 30, another lesser store gets min(20,
        // 30) = 20.
        if (member.store == store || member.claim < claim)
            continue;
        others += member.store->storedBytes();
        if (member.claim == claim)
            othersOfTheClaim += member.store->storedBytes();
    }
    const qint64 room = claim == Claim::WhileItFits
            ? qMin(bytes - others, lesserBytes - othersOfTheClaim)
            : bytes - others;
    return qMax<qint64>(room, 0);
}

void KeepBudget::join(FrameStore *store, Claim claim)
{
    members.push_back({store, claim});
}

void KeepBudget::leave(const FrameStore *store)
{
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [store](const Member &member) { return member.store == store; }),
                  members.end());
}

void KeepBudget::settleAfterGrowthOf(FrameStore *grown)
{
    const Claim claim = claimOf(grown);
    while (keptBytes() > bytes) {
        FrameStore *largest = nullptr;
        for (const Member &member : members) {
            // Nothing ranks below WhileItFits, so growth under that claim evicts no other store.
            if (member.claim < claim && member.store->keepsAllFrames()
                && member.store->decodedFrameCount() > 1
                && (!largest || member.store->storedBytes() > largest->storedBytes()))
                largest = member.store;
        }
        if (!largest)
            break;
        largest->dropFramesAfterFirst();
    }
    // Checked even when the group fits, as the lesser limit may still be exceeded.
    if (grown->keepsAllFrames() && grown->storedBytes() > roomFor(grown))
        grown->dropFramesAfterFirst();
}
