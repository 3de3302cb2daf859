#include "scripting/mouseevent.h"

#include <algorithm>
#include <cmath>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_objectgone.h"

namespace {

constexpr float kPressureStep = 0.05f;

} // namespace

MouseEvent::~MouseEvent()
{
	NotifyObjectGone(this, sizeof(*this));
}

void MouseEvent::ReadPenInput(const VD_Message* input, bool moved, float& rememberedPressure)
{
	penPressure = 0.0f;
	doubleClick = false;
	eraser = false;
	if (input != nullptr) {
		float pressure = 0.0f;
		if (input->FindFloat("pressure", pressure))
			penPressure = pressure;
		bool flag = false;
		if (!moved && input->FindBool("doubleclick", flag))
			doubleClick = flag;
		if (input->FindBool("eraser", flag))
			eraser = flag;
	}
	if (moved)
		penPressure = LimitPenPressure(rememberedPressure, penPressure);
	rememberedPressure = penPressure;
}

float LimitPenPressure(float remembered, float reading)
{
	if (std::fabs(reading - remembered) <= kPressureStep)
		return reading;
	const float step = reading > remembered ? kPressureStep : -kPressureStep;
	return std::clamp(remembered + step, 0.0f, 1.0f);
}
