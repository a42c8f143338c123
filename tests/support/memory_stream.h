// Runs a writer of C streams into memory and returns what it wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

template <class Write>
std::string CaptureStream(Write write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  write(f);
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace test_support
