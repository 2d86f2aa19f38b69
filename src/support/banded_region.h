#pragma once

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <vector>

// Builds a region band by band, top to bottom, each band's runs given left to right and apart:
// the rectangles come out as QRegion keeps its own (banded, a band with the same runs as the one
// just above it lengthening that one), so QRegion takes them as they are, where adding thousands
// of rectangles one by one would merge each into the region so far.
class BandedRegionBuilder
{
public:
    // The runs [left, right] (inclusive) of the lines top..bottom, below every band added so far.
    void addBand(int top, int bottom, const std::vector<std::pair<int, int>> &runs)
    {
        if (runs.empty())
            return;
        const bool sameRuns = runs.size() == previousRuns.size()
                && std::equal(runs.begin(), runs.end(), previousRuns.begin())
                && previousBottom + 1 == top;
        if (sameRuns) {
            for (size_t i = rects.size() - runs.size(); i < rects.size(); ++i)
                rects[i].setBottom(bottom);
        } else {
            for (const auto &[left, right] : runs)
                rects.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
            previousRuns = runs;
        }
        previousBottom = bottom;
    }

    QRegion region() const
    {
        QRegion built;
        built.setRects(rects.data(), int(rects.size()));
        return built;
    }

private:
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previousRuns;
    int previousBottom = 0;
};
