// The names of xraylib's NIST list that a mistyped or shortened name most
// likely meant, for the message that refuses it. Names are compared word by
// word, letter case aside (a word being a run of letters and digits): first
// the names that hold every word of the name ("Air" finds "Air, Dry (near sea
// level)"), then the names whose words are fewest edits away from the name's
// words ("Watr" finds "Water, Liquid"); ties go to the name whose first
// matching word comes earlier, then to the name of fewer words, then to the
// list's order.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ZqClosestNistNames(const std::string& name, std::size_t count = 3);

// "\"NAME\" is not a compound of xraylib's NIST list; closest: \"A\", \"B\",
// \"C\"": the names quoted, since they hold commas.
std::string ZqUnknownNistName(const std::string& name);
