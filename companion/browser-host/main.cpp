// What a browser extension would start to reach the program. No browser bridge exists yet.
#include <cstdio>
#include <cstdlib>

int main() {
  std::fputs("the browser bridge is not available on this platform yet\n", stderr);
  return EXIT_FAILURE;
}
