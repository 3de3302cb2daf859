#include "vd_base/foundation/vd_fileop_test.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_fileoperation.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_platform/process/vdp_desktop.h"

namespace {

void _Answer(VD_Handler* handler, int32_t code, const std::string& path)
{
	VD_Message answer(code);
	answer.Set("path", path.c_str());
	handler->SendMessage(&answer);
}

// The choosers answer the handler synchronously with the chosen "path"; false when nothing was
// chosen or no chooser could be shown.
bool _ChooseFile(const char* title, VD_Handler* handler, int32_t code)
{
	const std::optional<std::string> path = vdp::ChooseFile(title, {});
	if (!path)
		return false;
	_Answer(handler, code, *path);
	return true;
}

bool _ChooseFolder(const char* title, VD_Handler* handler, int32_t code)
{
	const std::optional<std::string> path = vdp::ChooseFolder(title);
	if (!path || !VD_Path(path->c_str()).IsFolder())
		return false;
	_Answer(handler, code, *path);
	return true;
}

} // namespace

VD_FileOp_Test::VD_FileOp_Test(VD_Object* application)
    : fApplication(application)
    , fProgressWindow(nullptr)
{
	VD_NotificationCenter::Get()->AddObserver(this, kFileOpReportCode);
}

VD_FileOp_Test::~VD_FileOp_Test()
{
	VD_NotificationCenter::Get()->RemoveObserver(this);
	// The worker still reads the flag after each report: it is handed over, not freed.
	if (fCancelFlag != nullptr)
		AbandonFileOperation(fCancelFlag.release());
	CloseProgressWindow(fProgressWindow);
}

const char* VD_FileOp_Test::ClassName() const
{
	return "VD_FileOp_Test";
}

bool VD_FileOp_Test::IsKindOf(const char* name) const
{
	return (name != nullptr && strcmp(name, "VD_FileOp_Test") == 0) || VD_Handler::IsKindOf(name);
}

void VD_FileOp_Test::Start()
{
	const int32_t choice
	    = ShowAlert(nullptr, 0, "Would you like to test COPYING a file or a folder?", nullptr,
	        nullptr, "File", "Folder", "Cancel");
	bool chosen = false;
	if (choice == 0)
		chosen = _ChooseFile("Choose a file to copy", this, kSourceForCopy);
	else if (choice == 1)
		chosen = _ChooseFolder("Choose a folder to copy", this, kSourceForCopy);
	// When something was chosen, the answer has taken over (and may have deleted the test).
	if (!chosen)
		delete this;
}

void VD_FileOp_Test::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kSourceForCopy:
	case kSourceForMove:
		fSource = message->GetString("path");
		_ChooseDestination(message->fWhat == kSourceForCopy ? kCopyDestination : kMoveDestination);
		return;
	case kCopyDestination:
	case kMoveDestination:
		_StartOperation(message->fWhat == kCopyDestination, message->GetString("path").Buffer());
		return;
	case kCancel:
		if (fCancelFlag != nullptr)
			std::atomic_ref<uint8_t>(*fCancelFlag).store(1, std::memory_order_release);
		return;
	case kFileOpReportCode:
		_HandleReport(*message);
		return;
	default:
		VD_Handler::HandleMessage(message);
	}
}

void VD_FileOp_Test::ShowResult(const char* text)
{
	(void)ShowAlert(nullptr, 0, text, nullptr, nullptr, "OK");
	delete this;
}

void VD_FileOp_Test::_ChooseDestination(int32_t answerCode)
{
	if (!_ChooseFolder("Choose a destination folder", this, answerCode))
		delete this;
}

void VD_FileOp_Test::_StartOperation(bool copy, const char* destinationFolder)
{
	fDestination = destinationFolder;
	fDestination.Append(fSource.FileName());
	fProgressWindow
	    = OpenProgressWindow(copy ? "Copying Item..." : "Moving Item...", kCancel, "Cancel", this);
	fCancelFlag = std::make_unique<uint8_t>(0);
	const int32_t result = StartFileOperation(
	    copy ? kFileOpCopy : kFileOpMove, &fSource, &fDestination, fCancelFlag.get());
	// Started: the reports take over from here, the final one perhaps already (and with it
	// the test's end).
	if (result >= 0)
		return;
	CloseProgressWindow(fProgressWindow);
	fProgressWindow = nullptr;
	fCancelFlag.reset();
	ShowResult(VD_String(copy ? "Copy failed with error: %d" : "Move failed with error: %d", result)
	               .Buffer());
}

void VD_FileOp_Test::_HandleReport(const VD_Message& report)
{
	// Every operation's reports reach every handler of the code: only this test's own count.
	int64_t operation = 0;
	if (fCancelFlag == nullptr || !report.FindPointer("VD_FileOp", operation)
	    || operation != static_cast<int64_t>(reinterpret_cast<intptr_t>(fCancelFlag.get())))
		return;

	const int32_t error = report.GetInt("Error");
	if (!report.GetBool("complete")) {
		SetProgressWindowValue(fProgressWindow, report.GetFloat("percentDone"));
		return;
	}
	VD_String text;
	if (error != 0) {
		text = VD_String("Operation failed with error: %d", error);
	} else {
		SetProgressWindowValue(fProgressWindow, 1.0f);
		text.Set("Operation successful!");
	}
	CloseProgressWindow(fProgressWindow);
	fProgressWindow = nullptr;
	fCancelFlag.reset();
	// A cancelled operation needs no words, but the test still ends.
	if (error == kFileOpCancelled) {
		delete this;
		return;
	}
	ShowResult(text.Buffer());
}
