// The sorvalen command: turns JSON into library calls and results back into JSON.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--version") {
    std::puts("sorvalen " SORVALEN_VERSION);
    return 0;
  }
  std::fputs("usage: sorvalen <command> [options] [arguments]\n", stderr);
  return 2;
}
