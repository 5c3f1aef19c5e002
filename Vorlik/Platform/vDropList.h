#pragma once

#include <string>
#include <vector>

// The local files named by a text/uri-list, in order: comment lines, other
// schemes (web addresses, plain text) and names that are not valid file
// URIs are left out.
std::vector<std::string> PathsOfUriList(const std::string& uriList);
