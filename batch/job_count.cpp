/*
 * Works out how many pictures run at once and how many engine threads each gets. RunManyPictures
 * takes the cores and memory from here, and calls DefaultJobCount only when the number of jobs is
 * still open.
 */
#include "batch/job_count.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "host/core/thread_pool.h"

namespace tintorel::batch {

int DefaultJobCount(std::int64_t lPixels, unsigned uCores, std::uint64_t uMemoryBytes, std::size_t uPictures) {
    constexpr std::int64_t kMegapixel = 1'000'000;
    const std::int64_t lPixelsShown = std::max<std::int64_t>(lPixels, 1);
    // Rounds up to whole megapixels: 2,500,000 pixels count as 3, so 16 cores give 5 jobs.
    std::int64_t lJobs = std::max<std::int64_t>(1, std::int64_t{uCores} / ((lPixelsShown + kMegapixel - 1) / kMegapixel));
    if (uMemoryBytes > 0) {
        const std::uint64_t uPerPicture = static_cast<std::uint64_t>(lPixelsShown) * 3 * 4;
        // At 12 bytes a pixel that picture needs 30,000,000 bytes, so 240,000,000 bytes of memory
        // lower the 5 jobs to 4.
        lJobs = std::min<std::int64_t>(lJobs, std::max<std::uint64_t>(1, uMemoryBytes / 2 / uPerPicture));
    }
    lJobs = std::min<std::int64_t>(lJobs, static_cast<std::int64_t>(std::max<std::size_t>(uPictures, 1)));
    return static_cast<int>(lJobs);
}

int ThreadsPerJob(int iThreads, unsigned uCores, int iJobs) {
    const int iTotal = iThreads > 0 ? iThreads : static_cast<int>(uCores);
    return std::max(1, iTotal / std::max(1, iJobs));
}

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return detail::CoreCount();
}

std::uint64_t PhysicalMemoryBytes() {
    // sysconf returns -1 on failure; the resulting 0 makes DefaultJobCount leave out the memory
    // limit.
    const long lPages = ::sysconf(_SC_PHYS_PAGES), lPageSize = ::sysconf(_SC_PAGESIZE);
    return lPages > 0 && lPageSize > 0 ? static_cast<std::uint64_t>(lPages) * static_cast<std::uint64_t>(lPageSize) : 0;
}

}  // namespace tintorel::batch
