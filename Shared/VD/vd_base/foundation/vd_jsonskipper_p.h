#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Finds where each element of a JSON array begins and ends without building anything, for the
// reader that leaves a document's big array as text until its elements are read.
//
// text[at] is the first byte after the array's '['; the array itself is nested depth deep (the
// root object is 1). The elements are checked against the grammar RapidJSON's parser reads with
// its default flags: strings and their escapes, numbers, literals, commas and colons in their
// places, brackets that match, no container deeper than maxDepth and no zero byte. On success
// each element's [begin, end) is appended to elements and the result is the offset of the
// closing ']'. Anything the parser might refuse, and text past end, gives npos and leaves
// elements as it was: the caller then lets the parser read the array, so errors keep the
// parser's own code and offset. Numbers the parser could call too big count as refused.
size_t JsonSkipArrayElements(const char* text, size_t at, size_t end, int32_t depth,
    int32_t maxDepth, std::vector<std::pair<size_t, size_t>>& elements);
