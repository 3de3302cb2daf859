// The main window's questions about files a document refers to that cannot be found.
#include "mainwindow/kovownd.h"

#include <string>

#include "lib_kovo/document/missingfilesearch.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr int32_t kFileChosen = -1000;

// Receives the open chooser's answer.
class _OpenFileHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kFileChosen)
			(void)message->FindString("path", fChosen);
	}
	const VD_String& Chosen() const { return fChosen; }

private:
	VD_String fChosen;
};

// The last component of a stored path, whichever separator it was written with.
std::string StoredFileName(const VD_String& path)
{
	const std::string text = path.Buffer();
	const size_t separator = text.find_last_of("/\\");
	return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string LowerExtension(const std::string& name)
{
	const size_t dot = name.rfind('.');
	std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
	for (char& c : extension) {
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	}
	return extension;
}

} // namespace

void KovoWnd::_LocateFileRequested(LocateFileRequest& request, void* window)
{
	static_cast<KovoWnd*>(window)->AskToLocateFile(request);
}

void KovoWnd::AskToLocateFile(LocateFileRequest& request)
{
	const std::string name = StoredFileName(request.path);
	const std::string extension = LowerExtension(name);
	bool dontAskAgain = false;
	for (;;) {
		VD_AlertInfo question;
		question.fKind = VD_ALERT_WARNING;
		question.fMessage = Localize("/Kovo/Globals/WouldYouLikeToLocateItManually=There is a file "
		                             "missing. Would you like to locate it manually?");
		question.fInformativeText = Localize("/Kovo/Globals/TheFollowingFileCouldNotBeLocated=The "
		                                     "following file could not be located:");
		question.fDetailText = name.c_str();
		question.fButton1 = Localize("/Strings/Yes=Yes");
		question.fButton2 = Localize("/Strings/No=No");
		question.fCheckBoxText = Localize(
		    "/Kovo/Globals/DontAskAgainForThisDocument=Don't ask again for this document.");
		question.fCheckBoxState = false;
		const int32_t answer = VD_DoAlert(nullptr, question);
		dontAskAgain = question.fCheckBoxState;
		if (answer != 0)
			break;

		_OpenFileHandler handler;
		const std::string title = std::string(Localize("/Kovo/Globals/Find=Find")) + " " + name;
		const std::string label = extension + Localize("/Kovo/Globals/Files=Files");
		const std::string pattern = "*." + extension;
		(void)::OpenFile(nullptr, title.c_str(), &handler, kFileChosen, label.c_str(),
		    pattern.c_str(), nullptr, false);
		// A folder, a name that is not there or a cancel asks again.
		if (!handler.Chosen().IsEmpty() && VD_Path(handler.Chosen().Buffer()).IsFile()) {
			AnswerLocateRequest(request, handler.Chosen().Buffer());
			break;
		}
	}
	if (dontAskAgain && request.search != nullptr)
		request.search->SetAskUser(false);
}
