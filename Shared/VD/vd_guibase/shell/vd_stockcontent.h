#pragma once

#include <vector>

class VD_Path;

// The folders of shipped content of a kind ("Word Balloons", ...): the installation's share
// folder beside the program's folder, then each XDG data folder, each with "kovo" and the kind
// appended. Only folders that exist are listed, in that order.
std::vector<VD_Path> StockContentFolders(const char* kind);
