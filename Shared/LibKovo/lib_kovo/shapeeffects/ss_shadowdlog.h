#pragma once

#include "lib_kovo/shapeeffects/offsetcopydlog.h"
#include "lib_kovo/shapeeffects/ss_shadow.h"

// The Drop Shadow settings: the light angle, the offset in whole document pixels, the blur in
// document pixels, the shadow colour with its alpha and hardening.
class SS_ShadowDlog : public OffsetCopyDlog {
public:
	SS_ShadowDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Shadow* edited);
	~SS_ShadowDlog() override;

	SS_Shadow& WorkingCopy() { return fCopy; }

private:
	SS_Shadow fCopy;
};
