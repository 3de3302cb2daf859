#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/grouplayer.h"

// A group whose skeleton binds the layers inside it.
class BoneLayer : public GroupLayer {
public:
	BoneLayer();
	BoneLayer(const BoneLayer& other);
	BoneLayer& operator=(const BoneLayer&) = delete;
	~BoneLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
};
