#pragma once

#include <functional>
#include <string>

#include "compare_timing.h"

namespace tintorel::bench {

// A row of the comparison: Tintorel's side and OpenCV's, each made for a thread count.
struct CompareRow {
    std::string sName;
    std::string sOpenCv;   // the OpenCV call, as written
    std::function<Side(int iThreads)> tintorel;
    std::function<Side(int iThreads)> openCv;
};

}  // namespace tintorel::bench
