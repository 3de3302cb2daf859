// Style documents: the styles of a document exported into a small packaged document with a
// preview of them, and the styles of any document file imported into the current one.
#include "mainwindow/kovownd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_exports_p.h"
#include "mainwindow/stylethumbnail.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr int32_t kStyleDocumentKind = 4;
constexpr int32_t kStyleDocumentVersion = 1040;
constexpr int32_t kExportStyles = 3153;
constexpr int32_t kMaxCells = 8;
// The interface's standard light grey.
constexpr uint8_t kEmptyGrey = 207;
// Text alignment of DrawTextInRect: centred both ways.
constexpr int32_t kCentred = 4;

VD_Path& TemplateOverride()
{
	static VD_Path path;
	return path;
}

// An independent copy of the style, written as JSON and read back with the project path the
// copy's document resolves its files against.
std::unique_ptr<K_Style> CopyStyle(const K_Style& style, KovoDoc* document, const char* project)
{
	auto copy = std::make_unique<K_Style>();
	K_EffectContext context;
	context.fileBase = project;
	context.document = document;
	copy->CopyFrom(style, false, false, context);
	return copy;
}

// Whether a selected layer uses the style: over the selection with two or more selected, the
// current layer with one, nothing with none.
bool UsedBySelection(KovoDoc& document, const K_Style* style)
{
	const int32_t selected = document.CountSelectedLayers();
	if (selected == 1)
		return document.CurrentLayer() != nullptr
		    && document.IsStyleUsed(style, document.CurrentLayer());
	for (int32_t i = 0; selected > 1 && i < selected; i++) {
		KovoLayer* layer = document.GetSelectedLayer(i);
		if (layer != nullptr && document.IsStyleUsed(style, layer))
			return true;
	}
	return false;
}

// The thumbnail's count label in the eighth cell, in a red box with its alpha made opaque.
void DrawCountLabel(VD_BaseImage& image, int32_t cell, int32_t count)
{
	const VD_String text("%d", count);
	std::unique_ptr<VD_Font> font = CreateSystemFont(
	    CurrentRegularFont != nullptr ? CurrentRegularFont->Name().Buffer() : "", 24, 0, false);
	if (font == nullptr)
		return;
	const int32_t textWidth = font->StringWidth(text.Buffer());
	const int32_t fontHeight = font->Height();
	VD_Rect box;
	box.left = 3 * cell + (cell - textWidth - 8) / 2;
	box.top = cell + (cell - fontHeight - 8) / 2;
	box.right = box.left + textWidth + 8;
	box.bottom = box.top + fontHeight + 8;
	{
		VD_Graphics graphics(image.Buffer());
		graphics.SetColor(255, 0, 0, 255);
		graphics.FillRect(box);
		graphics.SetColor(255, 255, 0, 255);
		graphics.SetFont(font.get());
		graphics.DrawTextInRect(text.Buffer(), box, kCentred, kCentred);
	}
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	const int32_t right = std::min(box.right, image.Width() - 1);
	const int32_t bottom = std::min(box.bottom, image.Height() - 1);
	for (int32_t y = std::max(box.top, 0); y <= bottom; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
		for (int32_t x = std::max(box.left, 0); x <= right; x++)
			row[x] |= 0xFF000000u;
	}
}

// Copies the scratch image's pixels unscaled into the thumbnail at the corner, clipped.
void CopyCell(const VD_BaseImage& scratch, VD_BaseImage& thumbnail, int32_t left, int32_t top)
{
	VD_PixelBuffer* target = thumbnail.Buffer();
	auto& source = const_cast<VD_BaseImage&>(scratch);
	VD_PixelBuffer* from = source.Buffer();
	if (from->data == nullptr || from->depth != 32 || target->depth != 32)
		return;
	from->EnsureRowBytes();
	target->EnsureRowBytes();
	const int32_t width = std::min(scratch.Width(), thumbnail.Width() - left);
	const int32_t height = std::min(scratch.Height(), thumbnail.Height() - top);
	for (int32_t y = 0; y < height; y++) {
		std::memcpy(target->data + ptrdiff_t(top + y) * target->rowBytes + ptrdiff_t(left) * 4,
		    from->data + ptrdiff_t(y) * from->rowBytes, size_t(std::max(width, 0)) * 4);
	}
}

} // namespace

// #pragma mark - The thumbnail

StyleThumbnailGrid StyleThumbnailGridFor(int32_t styleCount)
{
	StyleThumbnailGrid grid;
	grid.cells = styleCount <= kMaxCells ? std::max(styleCount, 0) : kMaxCells - 1;
	if (grid.cells == 0)
		return grid;
	grid.columns = grid.cells == 1 ? 1 : (grid.cells <= 4 ? 2 : (grid.cells <= 6 ? 3 : 4));
	grid.cellSize = 400 / grid.columns;
	grid.width = grid.columns * grid.cellSize;
	// More than eight styles always fill two rows: seven cells and the label.
	const bool twoRows = grid.cells > grid.columns || styleCount > kMaxCells;
	grid.height = (twoRows ? 2 : 1) * grid.cellSize;
	const int32_t secondRow = std::max(grid.cells - grid.columns, 0);
	grid.offset
	    = styleCount > kMaxCells || secondRow == 0 ? 0 : (grid.columns - secondRow) * grid.cellSize / 2;
	return grid;
}

VD_Path StyleThumbnailTemplate()
{
	if (!TemplateOverride().IsEmpty())
		return TemplateOverride();
	VD_Path path = GetApplicationFolder();
	path.Append("Resources");
	path.Append("KovoFiles");
	path.Append("style_thumb.zlto");
	return path;
}

void SetStyleThumbnailTemplate(const VD_Path& path)
{
	TemplateOverride() = path;
}

std::unique_ptr<VD_BaseImage> BuildStyleThumbnail(KovoWnd* window, KovoDoc* styleDocument)
{
	if (styleDocument == nullptr)
		return nullptr;
	const int32_t count = styleDocument->CountStyles();
	const StyleThumbnailGrid grid = StyleThumbnailGridFor(count);
	auto thumbnail = std::make_unique<VD_BaseImage>();
	if (thumbnail->Allocate(grid.width, grid.height, 32) != 0)
		return nullptr;
	if (grid.cells == 0) {
		VD_Graphics graphics(thumbnail->Buffer());
		graphics.SetColor(kEmptyGrey, kEmptyGrey, kEmptyGrey, 255);
		graphics.FillRect(VD_Rect(0, 0, grid.width - 1, grid.height - 1));
	} else {
		const DocumentCopyScope copying;
		const VD_Path path = StyleThumbnailTemplate();
		std::unique_ptr<KovoDoc> sample = KovoDoc::CreateFromFile(path.Buffer());
		if (sample == nullptr || sample->LoadFailed())
			return nullptr;
		auto* layer = dynamic_cast<MeshLayer*>(sample->LayerByAbsoluteID(0));
		if (layer == nullptr)
			return nullptr;
		K_Mesh* mesh = layer->Mesh();
		for (int32_t i = 0; i < grid.cells; i++) {
			const K_Style* style = styleDocument->StyleByID(i);
			if (style == nullptr)
				continue;
			std::unique_ptr<K_Style> owned = CopyStyle(*style, sample.get(), path.Buffer());
			K_Style* copy = owned.get();
			sample->AddStyle(std::move(owned));
			for (int32_t s = 0; mesh != nullptr && s < mesh->CountShapes(); s++) {
				K_Shape* shape = mesh->Shape(s);
				shape->fInheritedStyleName = copy->fUUID;
				shape->fInheritedStyle = copy;
				shape->fHasFill = copy->fDefineFillCol;
				shape->fHasOutline = copy->fDefineLineCol;
			}
			VD_BaseImage scratch;
			const int32_t side = grid.cellSize + 1;
			if (RenderLayerToImage(layer, 0, &scratch, side, 1.0f, false, side) == 0) {
				const int32_t column = i < grid.columns ? i : i - grid.columns;
				const int32_t left = (i < grid.columns ? 0 : grid.offset) + column * grid.cellSize;
				const int32_t top = i < grid.columns ? 0 : grid.cellSize;
				CopyCell(scratch, *thumbnail, left, top);
			}
			(void)sample->RemoveStyle(copy, layer);
			(void)sample->RemoveStyle(copy, nullptr);
		}
		if (count > kMaxCells)
			DrawCountLabel(*thumbnail, grid.cellSize, count);
	}
	// Painting styles on the template moved the process-wide style links of the window's
	// document: they are bound again.
	if (window != nullptr && window->CurrentDocument() != nullptr) {
		KovoDoc* current = window->CurrentDocument();
		current->RelinkStyles(nullptr, false, false);
		current->RefreshCurrent();
	}
	return thumbnail;
}

std::unique_ptr<VD_StringList> StyleNameList(const KovoDoc* document)
{
	if (document == nullptr)
		return nullptr;
	auto names = std::make_unique<VD_StringList>();
	for (int32_t i = 0; i < document->CountStyles(); i++) {
		const K_Style* style = document->StyleByID(i);
		names->Append(style != nullptr ? style->fName.Buffer() : "");
	}
	return names;
}

// #pragma mark - Export and import

void KovoWnd::ExportStylesDocument(
    KovoDoc* source, const char* targetPath, bool selectedOnly, bool exportAll)
{
	if (source == nullptr || source->CountStyles() == 0) {
		WarnOver(*this,
		    Localize("/Windows/Main/NoStylesAvailableToExport=There are no styles available to "
		             "export."));
		return;
	}
	VD_String defaultName = VD_Path(source->Name()).NameWithoutExtension();
	defaultName.Append(".kovostyle");
	if (targetPath == nullptr || *targetPath == '\0') {
		SaveFile(this, Localize("/Window/Main/ExportStylesAs=Export Styles As"), this,
		    kExportStyles, defaultName.Buffer(), nullptr);
		return;
	}
	VD_Path target(targetPath);
	VD_String extension = target.Extension();
	extension.ToLower();
	if (!extension.Equals("kovostyle")) {
		target = VD_Path(VD_String("%s.kovostyle", targetPath));
		if (target.Exists()) {
			const VD_String message(
			    Localize("/Windows/Main/StylesDocAlreadyExists=%s already exists!"),
			    target.FileName().Buffer());
			if (VD_Alert(this, VD_ALERT_WARNING, message.Buffer(),
			        Localize("/Windows/Main/OverwriteExistingStylesDoc=Do you want to overwrite "
			                 "the existing file?"),
			        nullptr, Localize("/Strings/Continue=Continue"),
			        Localize("/Strings/Cancel=Cancel"))
			    != 0)
				return;
		}
	}
	// The old file stays until the new one is whole: the save replaces it by a rename.
	if (!target.IsWritable()) {
		WarnOver(*this, Localize("/Windows/Main/ErrorCreatingFile=Error! Could not create file."),
		    Localize("/Windows/Main/CouldNotCreateExportFile=An error occurred when attempting to "
		             "create the export file."));
		return;
	}

	std::unique_ptr<KovoDoc> styles;
	KovoDocController::Instance()->NewDocument(styles);
	InitNewDocument(styles.get());
	styles->SetName(target.NameWithoutExtension().Buffer());
	const bool all = exportAll || !selectedOnly;
	for (int32_t i = source->CountStyles() - 1; i >= 0; i--) {
		const K_Style* style = source->StyleByID(i);
		if (style == nullptr || (!all && !UsedBySelection(*source, style)))
			continue;
		styles->AddStyle(CopyStyle(*style, styles.get(), target.Buffer()));
	}
	std::unique_ptr<VD_BaseImage> preview = BuildStyleThumbnail(this, styles.get());
	if (styles->SaveToFile(target.Buffer(), kStyleDocumentKind, "Kovo Style Document",
	        preview != nullptr, preview.get(), kStyleDocumentVersion, false)
	    != 0) {
		WarnOver(*this, Localize("/Windows/Main/ErrorSavingExportFile=Error! Could not save file."),
		    Localize("/Windows/Main/CouldNotSaveExportFile=An error occurred when attempting to "
		             "save the export file."));
	}
}

void KovoWnd::ImportStylesFromFile(const char* path, bool askFirst)
{
	const VD_Path file(path != nullptr ? path : "");
	if (file.IsEmpty() || !file.IsFile()) {
		WarnOver(*this, Localize("/Windows/Main/FileDoesntExist=The file does not exist."));
		return;
	}
	const VD_String name = file.FileName();
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr) {
		const VD_String message(
		    Localize("/Windows/Main/CantImportStylesNoOpenProject=Styles from the document '%s' "
		             "cannot be imported because there is no open project"),
		    name.Buffer());
		WarnOver(*this, message.Buffer());
		return;
	}
	{
		VD_FileStream probe;
		if (probe.Open(file.Buffer(), "rb") != 0) {
			const VD_String informative("%s\n%s", file.Buffer(),
			    Localize("/Windows/Main/LockedFile2=Does another application have it locked?"));
			WarnOver(*this, Localize("/Windows/Main/LockedFile1=Could not open file."),
			    informative.Buffer());
			return;
		}
		(void)probe.Close();
	}
	std::unique_ptr<KovoDoc> loaded;
	KovoDocController::Instance()->NewDocument(loaded);
	(void)loaded->LoadFromFile(file.Buffer(), true, false, nullptr);
	const int32_t count = loaded->LoadFailed() ? 0 : loaded->CountStyles();
	if (count == 0) {
		const VD_String message(
		    Localize("/Windows/Main/NoStylesFoundToImport=No styles were found to import in the "
		             "document '%s'"),
		    name.Buffer());
		WarnOver(*this, message.Buffer());
		return;
	}
	if (askFirst) {
		const VD_String message(
		    Localize("/Windows/Main/ImportStylesFromX=Import styles from '%s' ?"), name.Buffer());
		const VD_String informative(
		    Localize("/Windows/Main/TheDocumentContainsXStyles=The document contains %d styles"),
		    count);
		if (VD_Alert(this, VD_ALERT_WARNING, message.Buffer(), informative.Buffer(), nullptr,
		        Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"))
		    != 0)
			return;
	}
	document->PrepUndo(document->CurrentLayer());
	int32_t added = 0;
	for (int32_t i = count - 1; i >= 0; i--) {
		const K_Style* style = loaded->StyleByID(i);
		if (style == nullptr || document->Style(style->fUUID.Buffer()) != nullptr)
			continue;
		document->AddStyle(CopyStyle(*style, document, document->FilePath()));
		added++;
	}
	if (added == 0)
		return;
	document->RelinkStyles(nullptr, false, true);
	document->MarkModified();
	SendMessage(kRedrawAll);
	SendMessage(kPanelsUpdate);
	SendMessage(1000);
}
