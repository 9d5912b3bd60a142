// Makes COUNT folders DEST/0 ... DEST/COUNT-1, folder i holding as its velk.in the bytes of
// the FILE i modulo the number of files, and DEST/list, their paths separated by NUL bytes.
// Usage: velk_make_folders DEST COUNT FILE...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: velk_make_folders DEST COUNT FILE...\n", stderr);
    return 2;
  }
  const std::filesystem::path dest = std::filesystem::absolute(argv[1]);
  const long count = std::strtol(argv[2], nullptr, 10);
  std::vector<std::string> inputs;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::create_directories(dest);
  std::ofstream list(dest / "list", std::ios::binary);
  for (long i = 0; i < count; ++i) {
    const std::filesystem::path folder = dest / std::to_string(i);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "velk.in", std::ios::binary)
        << inputs[static_cast<std::size_t>(i) % inputs.size()];
    list << folder.string() << '\0';
  }
  return list ? 0 : 1;
}
