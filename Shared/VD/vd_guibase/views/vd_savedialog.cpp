#include "vd_guibase/views/vd_savedialog.h"

#include "vd_base/foundation/vd_message.h"

VD_SaveDialog::VD_SaveDialog() = default;

VD_SaveDialog::~VD_SaveDialog() = default;

std::unique_ptr<VD_SaveDialog> VD_SaveDialog::CreateSaveDialog()
{
	return std::make_unique<VD_SaveDialog>();
}

void VD_SaveDialog::AddFormat(const VD_DocumentFormat& format)
{
	fFormats.push_back(format);
}

void VD_SaveDialog::SetDefaultName(const char* name)
{
	fDefaultName = name != nullptr ? name : "";
}

void VD_SaveDialog::SetFolder(const VD_Path& folder)
{
	fFolder = folder;
}

void VD_SaveDialog::SetFormatIndex(int32_t format)
{
	fInitialFormat = format;
}

VD_Path VD_SaveDialog::GetPath() const
{
	return fChosenPath;
}

bool VD_SaveDialog::RunSaveDialog(VD_Wnd* owner)
{
	// A cancel of a second run must not answer the first run's path.
	fChosenPath = "";
	// The initial format travels in the document-kind slot, which the formats, when given,
	// take precedence over.
	ShowSaveFileDialog(owner, fTitle.Buffer(), this, kAnswerCode, fDefaultName.Buffer(),
	    fFolder.Buffer(), fInitialFormat, &fFormats);
	return fChosenPath.Length() > 0;
}

void VD_SaveDialog::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kAnswerCode) {
		VD_Handler::HandleMessage(message);
		return;
	}
	VD_String path;
	if (message->FindString("path", path))
		fChosenPath = VD_Path(path.Buffer());
	(void)message->FindInt("documentformat", fChosenFormat);
}
