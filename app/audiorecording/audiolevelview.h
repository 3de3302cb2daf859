#pragma once

#include <cstdint>

#include "vd_widgets/widgets/vd_basewidget.h"

// The Audio Recording window's level meter: the current loudness and the recent peak as two
// horizontal bars on a logarithmic scale, 0 dB filling the meter and -20 dB a quarter of it. The
// window writes the values and redraws it.
class AudioLevelView : public VD_BaseWidget {
public:
	static constexpr int32_t kWidth = 256;

	AudioLevelView();
	~AudioLevelView() override;

	// The base's name, as the window's other controls see it.
	const char* ClassName() const override;
	void DrawContent(VD_Graphics* graphics) override;

	// The bar's last column for an amplitude: right + (right - left) x 0.75 x log10(a), rounded
	// half away from zero and clamped to left..right; left - 1 (no bar) for 0 and below.
	static int32_t BarEnd(float amplitude, int32_t left, int32_t right);

	// Amplitudes 0 to 1.
	float level = 0;
	float peak = 0;
	// The red pair (recording) instead of the green one.
	bool recordingColours = false;
};
