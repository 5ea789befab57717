// The program's entry: runs the application on the main thread.
#include "startup/run.hpp"

int main(int argc, char** argv) { return ovd::run(argc, argv); }
