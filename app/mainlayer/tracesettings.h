#pragma once

#include <cstdint>

// The Trace Image dialog's settings, kept for the rest of the run and not saved: the dialog
// loads its widgets from them and stores them back when it ends with OK. Create Smart Warp
// Layer sets them for one trace and puts them back.
struct TraceSettings {
	enum Mode : int32_t {
		kBlackAndWhite = 0,
		kColor = 1,
		kPhotoEdges = 2,
		kAlpha = 3,
	};

	int32_t mode = kBlackAndWhite;
	// 0 to 255; in colour mode it picks the number of colours.
	int32_t threshold = 128;
	// 0 to 8.
	int32_t detailReduction = 0;
	// 0 to 4, black and white only.
	int32_t fattenLines = 0;
	// Black outlines over a colour trace.
	bool outlines = true;

	bool operator==(const TraceSettings&) const = default;

	// The process-wide settings; used on the interface thread only.
	static TraceSettings& Current()
	{
		static TraceSettings sCurrent;
		return sCurrent;
	}
};
