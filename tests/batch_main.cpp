#include "test_registry.h"

int main(int argc, char **argv) { return lirune::test::runRegisteredTest(argc, argv); }
