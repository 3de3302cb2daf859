#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_layer.h"

// The layer of a floating palette's window: the Tab key moves the keyboard focus between the
// palette's controls.
class TabbingLayer : public VD_Layer {
public:
	explicit TabbingLayer(int32_t followFlags);

	bool TabMovesFocus() const override;
};
