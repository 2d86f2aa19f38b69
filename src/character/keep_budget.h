#pragma once

#include <QtGlobal>

#include <vector>

class FrameStore;

// What the frames kept by a group of stores may take together. A store in the group gives up its
// frames after the first (dropFramesAfterFirst) as soon as its kept frames and those the others
// keep take more, so the group never holds more than this, in whatever order its movies are
// decoded or played; only first frames, which every store keeps, can take it over.
class KeepBudget
{
public:
    explicit KeepBudget(qint64 bytes)
        : bytes(qMax<qint64>(bytes, 0))
    {
    }
    qint64 limit() const { return bytes; }
    // The bytes the group's stores keep.
    qint64 keptBytes() const;
    // What a store of the group may keep: the limit less what the others keep, never below 0.
    qint64 roomFor(const FrameStore *store) const;

private:
    friend class FrameStore;
    const qint64 bytes;
    std::vector<const FrameStore *> members;
};
