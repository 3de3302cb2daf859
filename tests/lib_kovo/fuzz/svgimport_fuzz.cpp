// libFuzzer target: imports the input as an SVG file into a fresh mesh. Nothing may crash,
// hang or leak, whatever the markup.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/import/svgimport.h"
#include "vd_base/foundation/vd_memstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A copy of its own makes a read past the end show.
	const std::vector<uint8_t> bytes(data, data + size);
	VD_MemStream input;
	if (bytes.empty() || size > 0x7FFFFFFF
	    || input.OpenForReading(bytes.data(), static_cast<int32_t>(bytes.size())) != 0)
		return 0;
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	ImportSVG(builder, input, 480);
	mesh.SetCurFrame(0);
	return 0;
}
