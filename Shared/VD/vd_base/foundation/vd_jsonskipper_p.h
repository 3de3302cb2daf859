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
// each element's [begin, end) is appended to arrays[0] and the result is the offset of the
// closing ']'. Anything the parser might refuse, and text past end, gives npos and leaves
// arrays as it was: the caller then lets the parser read the array, so errors keep the
// parser's own code and offset. Numbers the parser could call too big count as refused.
//
// With a name, an element that is an object holding a member of that name whose value is an
// array of elements has that array noted too, the same way, appended to arrays with its index
// in the element's inner entry; so on down through the elements of that array. An element is
// left without one when any of its names is written with an escape or the name appears twice,
// so that its noted array is surely the only member the parser will find by that name.
struct JsonSkippedArray {
	// Offsets of the '[' and ']' (zero for arrays[0], whose brackets the caller knows).
	size_t open = 0;
	size_t close = 0;
	std::vector<std::pair<size_t, size_t>> elements;
	// Per element, the index in arrays of its noted array, or -1; empty while no element has
	// one.
	std::vector<int32_t> inner;
};

size_t JsonSkipArrayElements(const char* text, size_t at, size_t end, int32_t depth,
    int32_t maxDepth, const char* name, std::vector<JsonSkippedArray>& arrays);

// Copies the text from begin to end into out without the blanks (space, tab, line feed, carriage
// return) outside strings, and answers how many bytes it wrote; out must hold end - begin. Of a
// text the parser accepts it makes one that parses to the same values; strings are copied as
// they are, escapes included.
size_t JsonCopyWithoutBlanks(const char* begin, const char* end, char* out);
