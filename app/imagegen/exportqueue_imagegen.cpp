// Draws the document icons of the exporter's queue rows, with the program's own drawing code, and
// writes them as PNG files under the images folder given:
//
//   kovo_exportqueue_imagegen <images folder>
//
// A page with its corner folded over: white with a blue mark for the current document format,
// a ruled yellowish page for the older line-based text format. Also the queue windows' tool
// buttons: add, remove, duplicate, split by layer composition, settings, start, pause and stop.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

// Drawn at twice the size the rows show, so the scaled-down icon stays smooth.
constexpr int32_t kDocIconSize = 32;

constexpr rgb_color kDocIconEdge = {60, 60, 64, 255};
constexpr rgb_color kDocIconPage = {250, 250, 250, 255};
constexpr rgb_color kDocIconOldPage = {246, 236, 196, 255};
constexpr rgb_color kDocIconFold = {205, 205, 210, 255};
constexpr rgb_color kDocIconMark = {52, 120, 210, 255};
constexpr rgb_color kDocIconRule = {150, 140, 110, 255};

struct DocIconPoint {
	float x;
	float y;
};

void DocIconShape(Picture& p, std::initializer_list<DocIconPoint> points, rgb_color fill)
{
	float corners[8][2];
	int32_t count = 0;
	for (const DocIconPoint& point : points) {
		if (count == 8)
			break;
		corners[count][0] = point.x;
		corners[count][1] = point.y;
		count++;
	}
	p.Polygon(corners, count, fill);
	for (int32_t i = 0; i < count; i++) {
		const float* a = corners[i];
		const float* b = corners[(i + 1) % count];
		p.Line(a[0], a[1], b[0], b[1], 1.6f, kDocIconEdge);
	}
}

// The page and its folded corner.
void DocIconPage(Picture& p, rgb_color page)
{
	p.graphics->SetSmoothing(true);
	DocIconShape(
	    p, {{6.5f, 2.5f}, {20.0f, 2.5f}, {26.5f, 9.0f}, {26.5f, 29.5f}, {6.5f, 29.5f}}, page);
	DocIconShape(p, {{20.0f, 2.5f}, {26.5f, 9.0f}, {20.0f, 9.0f}}, kDocIconFold);
}

void DrawDocumentIcon(Picture& p)
{
	DocIconPage(p, kDocIconPage);
	// A bouncing ball's arc and the ball: an animation document.
	p.Line(10.0f, 25.0f, 14.0f, 15.0f, 1.8f, kDocIconMark);
	p.Line(14.0f, 15.0f, 18.0f, 25.0f, 1.8f, kDocIconMark);
	DocIconShape(p, {{19.0f, 19.0f}, {22.5f, 19.0f}, {22.5f, 22.5f}, {19.0f, 22.5f}}, kDocIconMark);
}

void DrawDocumentIconLegacy(Picture& p)
{
	DocIconPage(p, kDocIconOldPage);
	// Lines of text.
	for (float y : {13.0f, 17.0f, 21.0f, 25.0f})
		p.Line(10.0f, y, 23.0f, y, 1.4f, kDocIconRule);
}

// The queue buttons' images, drawn at the size the buttons show them.
constexpr int32_t kQueueButtonSize = 24;

constexpr rgb_color kQueueButtonGreen = {46, 150, 72, 255};
constexpr rgb_color kQueueButtonRed = {200, 58, 50, 255};
constexpr rgb_color kQueueButtonDark = {70, 70, 76, 255};

// A small page for the list buttons.
void QueueButtonPage(Picture& p, float left, float top)
{
	p.graphics->SetSmoothing(true);
	DocIconShape(p,
	    {{left, top}, {left + 8.0f, top}, {left + 11.0f, top + 3.0f}, {left + 11.0f, top + 14.0f},
	        {left, top + 14.0f}},
	    kDocIconPage);
}

void DrawAddQueue(Picture& p)
{
	QueueButtonPage(p, 3.5f, 3.5f);
	p.Line(17.0f, 10.0f, 17.0f, 22.0f, 3.0f, kQueueButtonGreen);
	p.Line(11.0f, 16.0f, 23.0f, 16.0f, 3.0f, kQueueButtonGreen);
}

void DrawRemoveQueue(Picture& p)
{
	QueueButtonPage(p, 3.5f, 3.5f);
	p.Line(11.0f, 16.0f, 23.0f, 16.0f, 3.0f, kQueueButtonRed);
}

void DrawDuplicateQueue(Picture& p)
{
	QueueButtonPage(p, 3.5f, 2.5f);
	QueueButtonPage(p, 9.5f, 7.5f);
}

void DrawSplitByLayerCompQueue(Picture& p)
{
	QueueButtonPage(p, 1.5f, 5.0f);
	p.graphics->SetSmoothing(true);
	for (float y : {4.0f, 12.0f, 20.0f}) {
		p.Line(13.0f, 12.0f, 18.0f, y, 1.6f, kQueueButtonDark);
		DocIconShape(p,
		    {{18.5f, y - 2.5f}, {22.5f, y - 2.5f}, {22.5f, y + 2.5f}, {18.5f, y + 2.5f}},
		    kDocIconMark);
	}
}

void DrawSettingsQueue(Picture& p)
{
	p.graphics->SetSmoothing(true);
	// Three sliders with their knobs.
	const float knobs[] = {8.0f, 16.0f, 11.0f};
	for (int32_t i = 0; i < 3; i++) {
		const float y = 6.0f + 6.0f * float(i);
		p.Line(3.0f, y, 21.0f, y, 1.6f, kQueueButtonDark);
		const float x = knobs[i];
		DocIconShape(p,
		    {{x - 2.0f, y - 2.5f}, {x + 2.0f, y - 2.5f}, {x + 2.0f, y + 2.5f},
		        {x - 2.0f, y + 2.5f}},
		    kDocIconMark);
	}
}

void DrawPlayQueue(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DocIconShape(p, {{6.5f, 3.5f}, {20.5f, 12.0f}, {6.5f, 20.5f}}, kQueueButtonGreen);
}

void DrawPauseQueue(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DocIconShape(p, {{5.5f, 4.5f}, {10.0f, 4.5f}, {10.0f, 19.5f}, {5.5f, 19.5f}}, kQueueButtonDark);
	DocIconShape(
	    p, {{14.0f, 4.5f}, {18.5f, 4.5f}, {18.5f, 19.5f}, {14.0f, 19.5f}}, kQueueButtonDark);
}

void DrawStopQueue(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DocIconShape(p, {{5.5f, 5.5f}, {18.5f, 5.5f}, {18.5f, 18.5f}, {5.5f, 18.5f}}, kQueueButtonRed);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_exportqueue_imagegen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"DocumentIcon", kDocIconSize, kDocIconSize, DrawDocumentIcon},
	    {"DocumentIconLegacy", kDocIconSize, kDocIconSize, DrawDocumentIconLegacy},
	    {"add_queue", kQueueButtonSize, kQueueButtonSize, DrawAddQueue},
	    {"remove_queue", kQueueButtonSize, kQueueButtonSize, DrawRemoveQueue},
	    {"duplicate_queue", kQueueButtonSize, kQueueButtonSize, DrawDuplicateQueue},
	    {"split_by_layer_comp_queue", kQueueButtonSize, kQueueButtonSize,
	        DrawSplitByLayerCompQueue},
	    {"settings_queue", kQueueButtonSize, kQueueButtonSize, DrawSettingsQueue},
	    {"play_queue", kQueueButtonSize, kQueueButtonSize, DrawPlayQueue},
	    {"pause_queue", kQueueButtonSize, kQueueButtonSize, DrawPauseQueue},
	    {"stop_queue", kQueueButtonSize, kQueueButtonSize, DrawStopQueue},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
