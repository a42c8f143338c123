// Writes a seeded population of realistic projects, one folder each, and a
// list of them (population.txt: one line per project, see Describe).
//
//   generate_projects <examples folder> <output folder> <seed> <new> <rehab> [months] [split]
//
// months 0 or absent: each project runs 1 or 2 years. split: the first
// asphalt node of every project is split into two thin ones.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "tools/project_generator.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: generate_projects <examples folder> <output folder> <seed> <new> <rehab> "
                 "[months] [split]\n");
    return 2;
  }
  try {
    const std::filesystem::path examples = argv[1];
    const std::filesystem::path out = argv[2];
    const auto seed = std::strtoull(argv[3], nullptr, 10);
    const int newCount = std::atoi(argv[4]);
    const int rehabCount = std::atoi(argv[5]);
    const int months = argc > 6 ? std::atoi(argv[6]) : 0;
    const bool split = argc > 7 && std::string(argv[7]) == "split";
    if (argc > 7 && !split) {
      std::fprintf(stderr, "generate_projects: the last argument is \"split\" or nothing\n");
      return 2;
    }
    std::filesystem::create_directories(out);
    std::ofstream list(out / "population.txt", std::ios::binary | std::ios::trunc);
    const auto top = split ? population::TopNodes::SplitFirst : population::TopNodes::AsDrawn;
    for (const auto& spec : population::Population(seed, newCount, rehabCount, months, top)) {
      population::WriteProject(spec, examples, out);
      list << population::Describe(spec) << "\n";
    }
    if (!list) {
      std::fprintf(stderr, "generate_projects: cannot write %s\n", (out / "population.txt").c_str());
      return 4;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generate_projects: %s\n", e.what());
    return 2;
  }
  return 0;
}
