// The program's entry: runs the application on the main thread.
#include "app/run.hpp"

int main(int argc, char** argv) { return ovd::app::run(argc, argv); }
