#pragma once

#include <QtGlobal>

#include <vector>

class FrameStore;

// What the frames kept by a group of stores may take together, and of that what the stores of the
// lesser claim may. A store in the group gives up its frames after the first
// (dropFramesAfterFirst) as soon as the group's kept frames take more: first the stores of the
// lesser claim, so the group never holds more than this, in whatever order its movies are decoded
// or played; only first frames, which every store keeps, can take it over.
class KeepBudget
{
public:
    // A movie she shows nearly all the time has the first claim: the others give up their frames
    // before it gives up its own, since reading it again from its file would cost all day.
    enum class Claim { WhileItFits, First };

    explicit KeepBudget(qint64 bytes, qint64 lesserBytes = -1)
        : bytes(qMax<qint64>(bytes, 0))
        , lesserBytes(lesserBytes < 0 ? this->bytes : qBound<qint64>(0, lesserBytes, this->bytes))
    {
    }
    qint64 limit() const { return bytes; }
    qint64 lesserClaimLimit() const { return lesserBytes; }
    // The bytes the group's stores keep.
    qint64 keptBytes() const;
    // What a store of the group may keep: the limit less what the others of an equal or greater
    // claim keep, and for the lesser claim within its own limit too; never below 0.
    qint64 roomFor(const FrameStore *store) const;

private:
    friend class FrameStore;
    struct Member
    {
        FrameStore *store;
        Claim claim;
    };
    void join(FrameStore *store, Claim claim);
    void leave(const FrameStore *store);
    Claim claimOf(const FrameStore *store) const;
    // Gives up the frames of stores of a lesser claim than `grown`, the largest first, until the
    // group fits or none is left to give up; then `grown` itself, where it still does not fit.
    void settleAfterGrowthOf(FrameStore *grown);
    const qint64 bytes;
    const qint64 lesserBytes;
    std::vector<Member> members;
};
