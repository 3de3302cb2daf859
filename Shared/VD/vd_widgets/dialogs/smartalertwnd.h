#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class SmartAlertLayer;
class VD_SmartAlert;
struct VD_PixelBuffer;

// The window of an alert: captioned, without close box, owned by the model's parent, holding
// the alert's layer. A button ends the modal run with its index.
class SmartAlertWnd : public VD_Wnd {
public:
	static constexpr int32_t kKind = 2;

	// The standard alert; the model is not owned and must outlive the run.
	explicit SmartAlertWnd(VD_SmartAlert* model);
	// A picture over an OK button.
	SmartAlertWnd(VD_SmartAlert* model, VD_PixelBuffer* image);
	~SmartAlertWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	// As the alert's cancel button; an alert without one ends with its only button, and one
	// with several buttons and none of them the cancel waits for the user's answer.
	void CancelModalRun() override;

	// The window's modal run; the answer comes once the window has gone, so that the model
	// may go right after.
	int32_t RunModal();

	SmartAlertLayer* Layer() const { return fLayer; }
	VD_SmartAlert* Model() const { return fModel; }

private:
	void _Place();

	// Owned through the window's layer list.
	SmartAlertLayer* fLayer;
	VD_SmartAlert* fModel;
};
