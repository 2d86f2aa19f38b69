#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// One line per figure: name, value, unit, and where there is a floor its value and the ratio.
inline void reportFigure(const char *name, double value, const char *unit)
{
    std::printf("%-40s %10.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void reportFigure(const char *name, double value, const char *unit, double floor)
{
    std::printf("%-40s %10.2f %s   floor %.2f %s   ratio %.2f\n", name, value, unit, floor, unit,
                floor > 0 ? value / floor : 0.0);
    std::fflush(stdout);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Resident memory of this process, in MiB.
inline double residentMiB()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib / 1024.0;
}
