#include "referencescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "benchshapes.h"
#include "vd_base/foundation/vd_vector3.h"

namespace referencescene {

namespace {

constexpr int32_t kPointsPerShape = 24;
// The frame is two units high: 10 px of 1080.
constexpr float kLineWidth = 10.0f * 2.0f / float(kHeight);

} // namespace

void Build(KovoDoc& document, int32_t shapes)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(kFrames);
	MeshLayer* layer = benchshapes::AddMeshLayer(document);
	benchshapes::RingGrid grid(shapes, 20, shapes / 20,
	    benchshapes::Ring::Wavy(0.09f, kPointsPerShape, 0.25f, 4.0f), 1.6f, 0.85f);
	grid.ring.lineWidth = kLineWidth;
	grid.fill = [](int32_t i) {
		return rgb_color {uint8_t(40 + i % 200), uint8_t(90 + i % 120), uint8_t(200 - i % 150), 255};
	};
	grid.line = [](int32_t i) { return rgb_color {uint8_t(i % 60), 20, 30, 255}; };
	benchshapes::AddRingGrid(*layer->Mesh(), grid);
	layer->fRotationZ.SetValue(1, 0.0f);
	layer->fRotationZ.SetValue(kFrames, 0.6f);
	layer->fTranslation.SetValue(1, VD_Vector3(-0.1f, 0.05f, 0.0f));
	layer->fTranslation.SetValue(kFrames, VD_Vector3(0.1f, -0.05f, 0.0f));
	document.Refresh(0, false, true);
}

} // namespace referencescene
