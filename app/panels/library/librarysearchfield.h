#pragma once

#include <cstdint>

#include "vd_widgets/text/vd_textcontrol.h"

// The browser's search field: a line of text whose Return is reported (its message with
// "return" set) even when the text did not change, so that Return can search again.
class LibrarySearchField : public VD_TextControl {
public:
	LibrarySearchField(int32_t width, int32_t message);

	const char* ClassName() const override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	bool WantsReturnKey() override;

private:
	int32_t fReturnMessage;
};
