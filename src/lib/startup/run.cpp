#include "run.hpp"

#include <cstdio>

namespace ovd {

int run(int, char**) {
  std::fputs("orva-vendrel: the window host is not part of this build yet\n", stderr);
  return 1;
}

}  // namespace ovd
