#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;

// Shading modes of a 3D model; 3 (smooth lighting) has no name.
enum : int32_t {
	SHADING_NONE = 0,
	SHADING_TOON = 1,
	SHADING_HATCHED = 2,
	SHADING_EXTRUDED_EDGE = 4
};

// How a 3D model (a 3D layer, or the 3D version of a vector layer) is shaded and outlined.
class Mesh3DOptions {
public:
	int32_t fShadingMode = SHADING_TOON;
	int32_t fShadingDensity = 50;
	rgb_color fShadingColor = {64, 64, 64, 255};
	bool fSilhouetteEdges = true;
	bool fMaterialEdges = true;
	bool fCreaseEdges = true;
	// Radians: 30 degrees.
	float fCreaseAngle = 0.5235988f;
	float fEdgeExtension = 0.0f;
	bool fBackfaceRemoval = true;
	bool fResetZ = false;

	// Script objects that refer to the settings or their fields turn into script errors.
	~Mesh3DOptions();

	// An object "type": "Mesh3DOptions" followed by the settings, written as a value (the
	// caller writes the key).
	void WriteJSON(KovoDocWriter& writer) const;
	// The settings of the current object; absent members keep their values.
	void ReadJSON(KovoDocReader& reader);
	// A bracketed block of keyword lines at the stream's indentation.
	void WriteLegacy(VD_IoStream& stream) const;
	// False, with the stream's error text set, when a value cannot be read or a keyword is
	// unknown. Also takes the braces that earlier builds wrote around the block.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);
};
