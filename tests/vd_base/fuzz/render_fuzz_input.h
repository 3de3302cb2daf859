#pragma once

#include <cstddef>
#include <cstdint>

// Draws what a fuzz input describes with the 2D software renderer: a small target of 8, 16 or 32
// bits, then a list of commands (shapes of edges, lines and curves, strokes, dots, discs, grids,
// scaled images, clip rectangles, transforms and renderer state) whose coordinates are taken from
// the input, raw floats included. Shared by the fuzz target and the test that replays its seeds.
void DrawFuzzInput(const uint8_t* data, size_t size);
