#pragma once

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"

// The look of the faces of a 3D mesh that use it: a colour, optionally edges drawn in their own
// colour and width, and an image texture.
class K_Material3D {
public:
	K_Material3D() = default;
	explicit K_Material3D(const char* name);

	const char* Name() const { return fName.Buffer(); }
	void SetName(const char* name);
	const char* TexturePath() const { return fTexturePath.Buffer(); }
	// Null empties the path.
	void SetTexturePath(const char* path);

	rgb_color fColor = {255, 255, 255, 255};
	rgb_color fEdgeColor = {0, 0, 0, 255};
	bool fDrawEdges = false;
	float fEdgeWidth = 0.0f;

private:
	VD_String fName;
	VD_String fTexturePath;
};
