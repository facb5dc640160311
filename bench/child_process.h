#pragma once
// Programs run as child processes, and figures measured in one. A heap figure taken inside
// the benchmark program depends on what ran before it (engine-wide tables already grown,
// freed memory kept for reuse), so the memory benchmarks start this program again for each
// figure: it reads the same alone and in a full run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kerb::bench {

// Runs the program to its end, its standard output read into *out (or thrown away) and its
// errors thrown away. Returns the wall seconds from the spawn to the reaped exit, or < 0
// with *err set.
double RunProgram(const std::vector<std::string>& args, std::string* out, std::string* err);

// This benchmark program's own path.
std::filesystem::path SelfProgram();

// Heap bytes in use as the allocator counts them, its own overhead included.
double HeapBytes();

using Figures = std::map<std::string, double>;
// A measurement made in a fresh process: figures for one argument, or none and *err.
using Measurement = std::optional<Figures> (*)(int64_t arg, std::string* err);

// Makes a measurement known by name to the child runs (at static initialisation).
bool RegisterMeasurement(const char* name, Measurement measure);

// In main, before the benchmarks: when this process was started as a measuring child, makes
// the measurement its arguments name, prints its figures and returns the exit status;
// otherwise returns nullopt.
std::optional<int> RunAsMeasuringChild(int argc, char** argv);

// Starts this program again to make the named measurement; its figures, or none and *err.
std::optional<Figures> MeasureInChild(const std::string& name, int64_t arg, std::string* err);

// A whole benchmark: the named measurement in a child, its figures as the counters.
void ReportChildMeasurement(benchmark::State& state, const std::string& name, int64_t arg);

// The benchmark's iterations, each taking one figure of the named measurement for every
// argument, a child for each: the figures in the order of the arguments, or none with the
// benchmark skipped.
std::optional<std::vector<double>> FigureInChildren(benchmark::State& state,
                                                    const std::string& name,
                                                    const std::string& figure,
                                                    const std::vector<int64_t>& args);

}  // namespace kerb::bench
