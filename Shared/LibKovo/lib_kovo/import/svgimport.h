#pragma once

#include <cstdint>

class ShapeBuilder;
class VD_IoStream;

// Reads an SVG file into the builder's mesh: rectangles, circles, ellipses, lines, polylines,
// polygons and paths become curves, each element one shape with its fill and outline colours,
// opacities and line width. Styles inherit through groups; transform lists, all path commands
// (elliptical arcs included) and named styles declared as entities are read. Everything else of
// SVG is ignored. Coordinates are SVG user units with y turned upwards. Progress goes to the
// program-wide progress display; the caller reports completion.
void ImportSVG(ShapeBuilder& builder, VD_IoStream& stream, int32_t documentHeight);

// A paint value as 0xRRGGBB: "#" and up to six hex digits taken as they stand (so "#fff" is
// 0x000FFF), "rgb(r, g, b)" with each part clamped to 0..255, "url(...)" white, else an SVG
// colour keyword (black when unknown).
uint32_t SvgParseColor(const char* text);
