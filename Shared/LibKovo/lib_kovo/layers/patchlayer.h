#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"

// A layer that patches over the joins of the layers beneath it.
class PatchLayer : public KovoLayer {
public:
	PatchLayer();
	PatchLayer(const PatchLayer& other);
	PatchLayer& operator=(const PatchLayer&) = delete;
	~PatchLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
};
