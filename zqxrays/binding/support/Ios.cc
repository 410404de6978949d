#include "zqxrays/binding/support/Ios.hh"

#include <iostream>

// <iostream> constructs std::cout and std::cerr before the objects of this file.
std::ostream Zqcout(std::cout.rdbuf());
std::ostream Zqcerr(std::cerr.rdbuf());
