// libFuzzer target: imports the input as an Illustrator EPS file into a fresh mesh, its alerts
// going nowhere. Nothing may crash, hang or leak, whatever the statements.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/import/epsimport.h"
#include "lib_kovo/import/shapebuilder.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

void Quiet(EpsAlert, const char*, const char*, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::vector<uint8_t> bytes(data, data + size);
	VD_MemStream input;
	if (bytes.empty() || size > 0x7FFFFFFF
	    || input.OpenForReading(bytes.data(), static_cast<int32_t>(bytes.size())) != 0)
		return 0;
	SetEpsAlertPresenter(Quiet);
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	ImportIllustratorEPS(builder, input, 480, nullptr, false);
	mesh.SetCurFrame(0);
	return 0;
}
