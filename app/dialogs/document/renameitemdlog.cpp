#include "dialogs/document/renameitemdlog.h"

#include <cctype>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kRenameItemFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kRenameItemFieldWidth = 240;
constexpr int32_t kRenameItemButtonWidth = 72;

bool RenameItemIsStrippable(char c)
{
	auto byte = static_cast<unsigned char>(c);
	return byte < 128 && std::isspace(byte) != 0;
}

} // namespace

RenameItemDlog::RenameItemDlog(VD_Path* path, VD_Wnd* owner)
    : VD_Dialog(Localize("/Dialogs/RenameItem/Title=Rename"), owner)
    , fPath(path)
{
	SetWindowName("RenameItemDlog");
	VD_String current = fPath != nullptr ? fPath->FileName() : VD_String();
	VD_String base = fPath != nullptr ? fPath->NameWithoutExtension() : VD_String();
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kRenameItemFollow);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/RenameItem/OriginalName=Original name:")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(current.Buffer()), VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/RenameItem/NewName=New name:")),
	    VD_View::ALIGN_LEFT, 0);
	fName = new VD_TextControl(
	    kRenameItemFieldWidth, base.Buffer(), 0, FIELD_TEXT, kRenameItemFollow);
	layout->AddChild(fName, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	fMessage = new VD_DynamicText("", kRenameItemFieldWidth);
	layout->AddChild(fMessage, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* rename = new VD_Button(
	    Localize("/Dialogs/RenameItem/Rename=Rename"), MSG_OK, kRenameItemButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kRenameItemButtonWidth, false);
	layout->AddChild(rename, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	layout->Pop();
	SetDefaultButtons(rename, cancel);
	SetInitialFocus(fName);
	AddView(layout);
}

// The path belongs to the opener.
RenameItemDlog::~RenameItemDlog() = default;

std::string RenameItemDlog::StripName(const std::string& name)
{
	// A run of white space next to a non-ASCII character is part of the name and stays.
	size_t end = name.size();
	while (end > 0 && RenameItemIsStrippable(name[end - 1]))
		end--;
	if (end > 0 && static_cast<unsigned char>(name[end - 1]) >= 128)
		end = name.size();
	size_t start = 0;
	while (start < end && RenameItemIsStrippable(name[start]))
		start++;
	if (start < end && static_cast<unsigned char>(name[start]) >= 128)
		start = 0;
	return name.substr(start, end - start);
}

bool RenameItemDlog::IsValidName(const std::string& typed)
{
	std::string name = StripName(typed);
	if (name.empty() || name == "." || name == "..")
		return false;
	for (char c : name) {
		auto byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7f)
			return false;
	}
	return true;
}

std::string RenameItemDlog::NewPath(const VD_Path& path, const std::string& typed)
{
	VD_String name(StripName(typed).c_str());
	name.SafeFileName();
	VD_String extension = path.Extension();
	if (extension.Length() > 0) {
		name.AppendChar('.');
		name.Append(extension);
	}
	VD_Path result = path.ParentFolder();
	result.Append(name);
	return result.Buffer();
}

void RenameItemDlog::UpdateValues(bool store)
{
	if (!store) {
		fName->SelectAllAndFocus();
		return;
	}
	if (fPath == nullptr)
		return;
	*fPath = NewPath(*fPath, fName->Text().Buffer()).c_str();
}

bool RenameItemDlog::OnValidate()
{
	if (IsValidName(fName->Text().Buffer()))
		return true;
	fMessage->SetValue(
	    Localize("/Dialogs/RenameItem/PleaseEnterValidName=Please enter a valid file name."), true,
	    false);
	fName->SelectAllAndFocus();
	return false;
}
