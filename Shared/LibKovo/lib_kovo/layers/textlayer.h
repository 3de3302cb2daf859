#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_string.h"

class MeshLayer;

// A layer of text, drawn through a vector layer of its own.
class TextLayer : public KovoLayer {
public:
	TextLayer();
	// The vector layer is copied through its own Clone.
	TextLayer(const TextLayer& other);
	TextLayer& operator=(const TextLayer&) = delete;
	~TextLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	MeshLayer* TextMeshLayer() const { return fMeshLayer.get(); }

	// The styles given to the shapes the layer builds: a style uuid or, in older data, a name;
	// empty for none.
	VD_String fFillStyleName;
	VD_String fLineStyleName;

private:
	std::unique_ptr<MeshLayer> fMeshLayer;
};
