// Outlines of a picture through libpotrace, written as the plain PostScript a bitmap tracer
// writes. Positions are rounded to eighths of a pixel and written relative to the last point
// written: eighths add up exactly in the importer's floats, so an outline closes on its first
// point however long it is.
#include "lib_kovo/import/bitmaptracer.h"

#include <potracelib.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_iostream.h"

namespace {

// Steps of a pixel positions are rounded to; a power of two, so sums stay exact.
constexpr double kSteps = 8.0;
constexpr int kWordBits = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);

struct ParamFree {
	void operator()(potrace_param_t* p) const { potrace_param_free(p); }
};
struct StateFree {
	void operator()(potrace_state_t* s) const { potrace_state_free(s); }
};

class EpsPathWriter {
public:
	explicit EpsPathWriter(VD_IoStream& out)
	    : fOut(out)
	{
	}

	void Line(const char* text)
	{
		fOut.WriteText(text);
		fOut.WriteNewline();
	}

	void Outline(const potrace_curve_t& curve)
	{
		if (curve.n <= 0)
			return;
		_MoveTo(curve.c[curve.n - 1][2]);
		for (int i = 0; i < curve.n; i++) {
			if (curve.tag[i] == POTRACE_CORNER) {
				_Relative("rlineto", &curve.c[i][1], 1);
				_Relative("rlineto", &curve.c[i][2], 1);
			} else {
				_Relative("rcurveto", &curve.c[i][0], 3);
			}
		}
		Line("closepath");
	}

	// Each outline with its holes is one filled area; islands inside the holes follow it.
	void Group(const potrace_path_t* first)
	{
		for (const potrace_path_t* p = first; p != nullptr; p = p->sibling) {
			Outline(p->curve);
			for (const potrace_path_t* hole = p->childlist; hole != nullptr; hole = hole->sibling)
				Outline(hole->curve);
			Line("fill");
			for (const potrace_path_t* hole = p->childlist; hole != nullptr; hole = hole->sibling)
				Group(hole->childlist);
		}
	}

private:
	static long _Fixed(double value) { return std::lround(value * kSteps); }

	void _MoveTo(const potrace_dpoint_t& point)
	{
		fX = _Fixed(point.x);
		fY = _Fixed(point.y);
		char text[96];
		std::snprintf(text, sizeof(text), "%.3f %.3f moveto", fX / kSteps, fY / kSteps);
		Line(text);
	}

	void _Relative(const char* op, const potrace_dpoint_t* points, int count)
	{
		std::string text;
		char number[48];
		for (int i = 0; i < count; i++) {
			std::snprintf(number, sizeof(number), "%.3f %.3f ", (_Fixed(points[i].x) - fX) / kSteps,
			    (_Fixed(points[i].y) - fY) / kSteps);
			text += number;
		}
		text += op;
		fX = _Fixed(points[count - 1].x);
		fY = _Fixed(points[count - 1].y);
		Line(text.c_str());
	}

	VD_IoStream& fOut;
	long fX = 0;
	long fY = 0;
};

} // namespace

bool TraceBitmapToEPS(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
    const char* title, VD_IoStream& out)
{
	if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4)
		return false;
	const int wordsPerRow = (width + kWordBits - 1) / kWordBits;
	std::vector<potrace_word> map(static_cast<size_t>(wordsPerRow) * static_cast<size_t>(height));
	for (int32_t row = 0; row < height; row++) {
		const uint8_t* source = pixels + static_cast<size_t>(row) * static_cast<size_t>(stride);
		// The tracer's row 0 is the bottom one.
		potrace_word* bits = map.data() + static_cast<size_t>(height - 1 - row) * wordsPerRow;
		for (int32_t x = 0; x < width; x++, source += 4) {
			if ((source[0] + source[1] + source[2]) < 3 * kTraceDarkLimit)
				bits[x / kWordBits] |= potrace_word(1) << (kWordBits - 1 - x % kWordBits);
		}
	}
	potrace_bitmap_t bitmap {width, height, wordsPerRow, map.data()};

	std::unique_ptr<potrace_param_t, ParamFree> param(potrace_param_default());
	if (param == nullptr)
		return false;
	param->turdsize = kTraceSpeckArea;
	param->alphamax = kTraceCornerThreshold;
	param->opticurve = 1;
	param->opttolerance = kTraceCurveTolerance;
	std::unique_ptr<potrace_state_t, StateFree> state(potrace_trace(param.get(), &bitmap));
	if (state == nullptr || state->status != POTRACE_STATUS_OK)
		return false;

	EpsPathWriter writer(out);
	char line[128];
	writer.Line("%!PS-Adobe-3.0 EPSF-3.0");
	std::snprintf(line, sizeof(line), "%%%%Title: %s", title != nullptr ? title : "");
	writer.Line(line);
	std::snprintf(line, sizeof(line), "%%%%BoundingBox: 0 0 %d %d", width, height);
	writer.Line(line);
	writer.Line("%%EndComments");
	writer.Line("0 setgray");
	writer.Group(state->plist);
	writer.Line("%%EOF");
	return !out.HasWriteError();
}
