// The order people expect of file names: runs of digits compare by their value ("2" before
// "10"), letters without regard to case; names equal that way keep a fixed byte order.
#pragma once

#include <string>

bool NaturalLess(const std::string& a, const std::string& b);
