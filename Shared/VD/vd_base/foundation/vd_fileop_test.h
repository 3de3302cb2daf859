#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"

class VD_ProgressWnd;

// An interactive check of the threaded copy: asks for an item and a destination folder, copies
// it there with a progress window whose Cancel button stops the copy, and shows the outcome. It
// lives on the heap and deletes itself when done or cancelled.
class VD_FileOp_Test : public VD_Handler {
public:
	// The choosers' answers (with "path"), the Cancel button, and the copy's reports.
	static constexpr int32_t kSourceForCopy = 100000;
	static constexpr int32_t kSourceForMove = 100001;
	static constexpr int32_t kCopyDestination = 100002;
	static constexpr int32_t kMoveDestination = 100003;
	static constexpr int32_t kCancel = 100004;

	explicit VD_FileOp_Test(VD_Object* application);
	// Cancels an operation still running and closes its progress window.
	~VD_FileOp_Test() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Asks whether to copy a file or a folder and shows the matching chooser.
	void Start();
	void HandleMessage(VD_Message* message) override;
	// Shows the text with a single OK button, then deletes the test.
	void ShowResult(const char* text);

	VD_Object* Application() const { return fApplication; }

private:
	void _ChooseDestination(int32_t answerCode);
	void _StartOperation(bool copy, const char* destinationFolder);
	void _HandleReport(const VD_Message& report);

	VD_Path fSource;
	VD_Path fDestination;
	VD_Object* fApplication;
	// Present while an operation runs.
	std::unique_ptr<uint8_t> fCancelFlag;
	VD_ProgressWnd* fProgressWindow;
};
