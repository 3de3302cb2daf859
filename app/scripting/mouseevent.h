#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector2.h"

class KovoView;
class VD_Message;

// The records tool scripts get with their input callbacks. The program owns every instance; a
// script sees it for the length of one callback, after which the script objects that refer to
// it (or to its points and vectors) are invalid.

// OnMouseDown, OnMouseMoved, OnMouseUp. Each document view owns one for its life.
class MouseEvent {
public:
	MouseEvent() = default;
	~MouseEvent();
	MouseEvent(const MouseEvent&) = delete;
	MouseEvent& operator=(const MouseEvent&) = delete;

	// Fills penPressure, doubleClick and eraser from the input message ("pressure",
	// "doubleclick", "eraser"; any may be absent). A move takes no double click and limits the
	// change of pressure to 0.05 against the remembered pressure; the result is remembered.
	void ReadPenInput(const VD_Message* input, bool moved, float& rememberedPressure);

	KovoView* view = nullptr;
	VD_Point pt;
	VD_Point startPt;
	VD_Vector2 vec;
	VD_Vector2 drawingVec;
	VD_Vector2 startVec;
	VD_Vector2 drawingStartVec;
	bool shiftKey = false;
	bool ctrlKey = false;
	bool altKey = false;
	float penPressure = 0.0f;
	bool doubleClick = false;
	bool eraser = false;
};

// A reading of pen pressure on a move: more than 0.05 away from the remembered pressure it
// moves 0.05 toward the reading, clamped to 0..1; closer readings stand as they are.
float LimitPenPressure(float remembered, float reading);
