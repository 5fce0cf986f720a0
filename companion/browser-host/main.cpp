// What a browser extension would start to reach the program. No browser bridge exists yet.
#include <cstdio>
#include <cstdlib>

int main() {
  // NOLINTNEXTLINE(cert-err33-c): if the standard error fails too, there is nowhere else to say it.
  std::fputs("the browser bridge is not available on this platform yet\n", stderr);
  return EXIT_FAILURE;
}
