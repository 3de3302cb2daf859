#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;

// Shading modes of a 3D version.
enum : int32_t { SHADING_NONE = 0, SHADING_TOON = 1 };

// How the 3D version of a vector layer is shaded and outlined.
class Mesh3DOptions {
public:
	int32_t fShadingMode = SHADING_NONE;
	int32_t fShadingDensity = 0;
	rgb_color fShadingColor = {0, 0, 0, 255};
	bool fSilhouetteEdges = false;
	bool fMaterialEdges = false;
	bool fCreaseEdges = false;
	float fCreaseAngle = 0.0f;
	float fEdgeExtension = 0.0f;
	bool fBackfaceRemoval = false;
	bool fResetZ = false;

	// An object "type": "Mesh3DOptions" followed by the settings, written as a value (the
	// caller writes the key).
	void WriteJSON(KovoDocWriter& writer) const;
	// The settings of the current object; absent members keep their values.
	void ReadJSON(KovoDocReader& reader);
	// A braced block of keyword lines at the stream's indentation.
	void WriteLegacy(VD_IoStream& stream) const;
	// False, with nothing of the stream's error text set, when a value cannot be read.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);
};
