// The gather: a self-contained copy of a document in a folder of its own, with every media file
// it uses and a bill of materials.
#include "document/kovodoccontroller.h"
#include "document/kovodoccontroller_p.h"

#include <cstdio>
#include <memory>
#include <string>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "developer/markerfiles.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

VD_Path BillOfMaterialsName()
{
	return VD_Path(Localize("/Application/BOM/BOMFileName=Bill of Materials.txt"));
}

} // namespace

VD_String CreditText()
{
	VD_String text("Created in ");
	text.Append(Kovo::ProductName(false));
	if (VD_App* app = VD_App::Instance()) {
		text.Append(" ");
		text.Append(app->VersionText());
	}
	return text;
}

bool IsInGatherFolder(const VD_Path& path)
{
	if (path.IsEmpty() || !path.IsFile())
		return false;
	VD_Path report = path.ParentFolder();
	report.Append(BillOfMaterialsName().Buffer());
	return report.IsFile();
}

bool WriteBillOfMaterialsFile(const KovoDoc* document, const VD_Path& folder)
{
	if (document == nullptr || folder.IsEmpty())
		return false;
	const VD_String text = document->WriteBillOfMaterials();
	VD_Path path(folder);
	path.Append(BillOfMaterialsName().Buffer());
	path = path.MakeUnique("_");
	// Written whole or not at all, its CR LF line ends as they are.
	VD_FileStream file;
	file.SuppressSaveAlert();
	if (file.Open(path.Buffer(), "wb") != 0)
		return false;
	const bool written
	    = file.WriteBytes(text.Buffer(), text.Length()) == text.Length() && !file.HasWriteError();
	return file.Close() && written;
}

bool GatherDocumentCopy(const RootedPathSet& roots, KovoDoc* document, const char* target,
    int32_t format, const VD_BaseImage* thumbnail, bool uniqueNames,
    const VD_StringList* searchFolders)
{
	if (document == nullptr || target == nullptr || target[0] == '\0')
		return false;
	// The saved copy is not the user's file: the document stays modified if it was, so that
	// its own file is still offered for saving.
	const bool wasModified = document->IsModified();
	const int32_t saved
	    = document->SaveToFile(target, format, CreditText().Buffer(), thumbnail != nullptr, thumbnail, 0,
	        false);
	if (wasModified)
		document->MarkModified();
	if (saved != 0)
		return false;

	auto copy = std::make_unique<KovoDoc>();
	copy->SetSearchRoots(roots);
	{
		// Files the save could not find may be located by the user while the copy is read.
		MissingFileSearch search(target, true);
		MissingFileSearchScope scope(*copy, search);
		if (!copy->LoadFromFile(target, true, false, nullptr))
			return false;
	}
	const VD_Path folder = VD_Path(target).ParentFolder();
	(void)copy->CollectMediaFiles(folder.Buffer(), searchFolders, uniqueNames);
	copy->SetFilePath(target);
	if (copy->SaveAsFormat(CreditText().Buffer(), thumbnail != nullptr, thumbnail, format, false)
	    != 0)
		return false;
	return WriteBillOfMaterialsFile(copy.get(), folder);
}

bool KovoDocController::RunGatherTask(KovoDoc* document, const char* target, int32_t format,
    const VD_BaseImage* thumbnail, bool uniqueNames, const ProgressCallback& progress,
    const VD_StringList* searchFolders)
{
	if (document == nullptr || IsBusy(document))
		return false;
	BusyScope busy(fBusy, document);
	const RootedPathSet roots = *fSourceRoots;
	const std::string file(target != nullptr ? target : "");
	std::future<bool> task = std::async(std::launch::async,
	    [&roots, document, file, format, thumbnail, uniqueNames, searchFolders] {
		    TaskEndWaker waker;
		    return GatherDocumentCopy(
		        roots, document, file.c_str(), format, thumbnail, uniqueNames, searchFolders);
	    });
	WaitForFuture(task, progress);
	return task.get();
}

bool KovoDocController::GatherToPath(KovoDoc* document, VD_Wnd* owner, int32_t format,
    VD_Path& chosenPath, const VD_BaseImage* thumbnail, const VD_StringList* searchFolders,
    VD_Error** error)
{
	if (format == 0)
		format = AppPrefs().documentFileFormat;
	// Checked before any folder is made: relative paths, the program's own folder and folders
	// that take no files.
	if (!chosenPath.ParentFolder().IsWritable()) {
		if (error != nullptr) {
			*error = _NewError(kSaveFailed,
			    Localize("/Windows/Gather/CannotWrite=The gathered document cannot be written "
			             "there."));
		}
		return false;
	}
	bool uniqueNames = true;
	VD_Path target;
	if (IsInGatherFolder(chosenPath)) {
		target = chosenPath;
		uniqueNames = false;
	} else {
		VD_Path folder = chosenPath.ParentFolder();
		folder.Append(chosenPath.NameWithoutExtension().Buffer());
		folder = folder.MakeUnique(" ");
		// Never into a folder that is there already: the user's files in it would be mixed
		// with the gathered ones, or replaced.
		if (folder.Exists() || !folder.CreateFolder(false, false)) {
			if (error != nullptr) {
				*error = _NewError(kSaveFailed,
				    Localize("/Windows/Gather/CannotCreateFolder=The folder for the gathered "
				             "document could not be created."));
			}
			return false;
		}
		target = folder;
		target.Append(chosenPath.FileName().Buffer());
	}
	target = PathWithDocumentExtension(target.Buffer(), format);
	if (!target.IsWritable()) {
		if (error != nullptr) {
			*error = _NewError(kSaveFailed,
			    Localize("/Windows/Gather/CannotWrite=The gathered document cannot be written "
			             "there."));
		}
		return false;
	}
	FlowProgress progress(owner, Localize("/Windows/Main/Gather=Gather"),
	    Localize("/Windows/Main/GatheringMedia=Gathering Media..."), "");
	const bool gathered = RunGatherTask(document, target.Buffer(), format, thumbnail, uniqueNames,
	    progress.Callback(), searchFolders);
	progress.Close();
	if (!gathered) {
		if (error != nullptr) {
			*error = _NewError(kSaveFailed,
			    Localize("/Windows/Gather/Failed=The document or its media could not be "
			             "gathered."));
		}
		return false;
	}
	chosenPath = target;
	return true;
}

bool KovoDocController::GatherDocument(KovoDoc* document, VD_Wnd* owner, VD_String& gatheredPath,
    VD_Error** error, const VD_BaseImage* thumbnail)
{
	if (document == nullptr) {
		if (error != nullptr) {
			*error = _NewError(kNoDocumentToGather,
			    Localize("/Windows/Gather/NoDocument=No document was provided."));
		}
		return false;
	}
	const int32_t format = AppPrefs().documentFileFormat;
	VD_Path initialPath;
	VD_String initialName;
	InitialSavePath(*document, format, initialPath, initialName);
	bool gathered = false;
	VD_Error* failure = nullptr;
	// Unlike Save As, the chosen path is not tested against the open documents: the gather
	// never writes to the chosen file itself.
	AskForSavePath(initialPath.Buffer(), initialName.Buffer(), IsFileFormatSelectionModeEnabled(), format,
	    owner, [&](VD_Path& path, int32_t& chosenFormat) {
		    DeleteOwnedError(failure);
		    failure = nullptr;
		    if (GatherToPath(document, owner, chosenFormat, path, thumbnail, nullptr, &failure)) {
			    gatheredPath.Set(path.Buffer());
			    gathered = true;
		    }
	    });
	if (gathered) {
		DeleteOwnedError(failure);
		return true;
	}
	if (error == nullptr) {
		DeleteOwnedError(failure);
		return false;
	}
	*error = failure != nullptr
	    ? failure
	    : _NewError(kCancelled, Localize("/Windows/Gather/GatherCanceled=The gather was canceled."));
	return false;
}
