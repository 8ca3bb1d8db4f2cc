#pragma once

#include <cstdint>

namespace tintorel::batch {

// How many pictures the --into form has in flight when --jobs doesn't say: one per core for
// pictures of up to a megapixel, whose filters the engine can hardly split further; a core
// per megapixel for larger ones, which the engine's threads then share; never more than the
// pictures, nor than half the memory holds at about four buffers a picture.
int DefaultJobCount(std::int64_t lPixels, unsigned uCores, std::uint64_t uMemoryBytes, std::size_t uPictures);

// The engine threads each picture in flight gets: the threads shared evenly, at least one.
int ThreadsPerJob(int iThreads, unsigned uCores, int iJobs);

// The cores this process may run on: those of its CPU affinity (which taskset, cgroups and
// Slurm narrow), else every core.
unsigned UsableCores();

// The machine's memory in bytes, 0 when unknown.
std::uint64_t PhysicalMemoryBytes();

}  // namespace tintorel::batch
