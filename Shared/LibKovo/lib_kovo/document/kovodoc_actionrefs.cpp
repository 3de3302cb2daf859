// The document's references to actions taken over from action documents.
#include "lib_kovo/document/kovodoc.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/actiondocument.h"
#include "lib_kovo/document/actionref.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"

namespace {

double Now()
{
	return static_cast<double>(std::time(nullptr));
}

// The JSON number form keeps only a 32-bit real (steps of 128 seconds at present dates). The
// stamp is rounded up, never down, so that an action file written before the save never counts
// as newer than the saved reference: that would overwrite the document's own edits of the
// action when it is read again.
double StampTime()
{
	const double now = Now();
	float stamp = static_cast<float>(now);
	if (static_cast<double>(stamp) < now)
		stamp = std::nextafter(stamp, HUGE_VALF);
	return static_cast<double>(stamp);
}

} // namespace

void KovoDoc::AddActionRef(const char* path, const char* name, const char* layerID, double modified)
{
	fActionRefs.push_back(
	    std::make_shared<ActionRef>(name, path, layerID, modified == 0.0 ? Now() : modified));
}

VD_Path KovoDoc::FindActionRefPath(const char* name) const
{
	const char* wanted = name != nullptr ? name : "";
	for (const std::shared_ptr<ActionRef>& ref : fActionRefs) {
		if (ref->name == wanted)
			return ref->path;
	}
	return VD_Path();
}

VD_Path KovoDoc::TakeActionRef(const char* name)
{
	const char* wanted = name != nullptr ? name : "";
	for (auto it = fActionRefs.begin(); it != fActionRefs.end(); ++it) {
		if ((*it)->name == wanted) {
			VD_Path path = (*it)->path;
			fActionRefs.erase(it);
			return path;
		}
	}
	return VD_Path();
}

ActionRef* KovoDoc::GetActionRef(int32_t index) const
{
	if (index < 0 || index >= CountActionRefs())
		return nullptr;
	return fActionRefs[static_cast<size_t>(index)].get();
}

void KovoDoc::UpdateActionRefs()
{
	// A re-import may not change the list, but the records must outlive it whatever happens.
	const std::vector<std::shared_ptr<ActionRef>> refs = fActionRefs;
	for (const std::shared_ptr<ActionRef>& ref : refs) {
		const uint32_t written = ref->path.ModificationTime();
		if (static_cast<double>(written) > ref->modified)
			ReloadActionRef(*ref);
	}
}

void KovoDoc::ReloadActionRef(const ActionRef& ref)
{
	// Without a name the keys would land on the layer's main timeline.
	if (ref.name.IsEmpty())
		return;
	KovoLayer* layer = fRoot->FindLayerByUUID(ref.layerID.Buffer(), true);
	if (layer == nullptr)
		return;
	ActionDocument action;
	if (!action.Load(ref.path.Buffer(), nullptr))
		return;
	const std::string remembered = layer->CurrentAction();
	if (layer->HasAction(ref.name.Buffer()))
		layer->DeleteAction(ref.name.Buffer());
	layer->ActivateAction(ref.name.Buffer(), true);
	action.ApplyToLayer(layer, false);
	layer->ActivateAction(remembered.empty() ? nullptr : remembered.c_str(), true);
	MarkModified();
}

void KovoDoc::_WriteJSONActionRefs(KovoDocWriter& writer)
{
	const double stamp = StampTime();
	writer.StartArray("action_refs");
	for (const std::shared_ptr<ActionRef>& ref : fActionRefs) {
		ref->modified = stamp;
		writer.StartObject();
		writer.WriteString("name", ref->name.Buffer());
		writer.WriteDouble("modified", ref->modified);
		writer.WriteRootedPath("path", ref->path.Buffer());
		writer.WriteString("layerID", ref->layerID.Buffer());
		writer.EndObject();
	}
	writer.EndArray();
}

void KovoDoc::_ReadJSONActionRefs(KovoDocReader& reader)
{
	reader.ReadArray("action_refs", false, [&](uint32_t) {
		reader.ReadCurrentObject([&]() {
			VD_String name;
			VD_String layerID;
			double modified = 0.0;
			VD_Path path;
			reader.GetString("name", name, false);
			reader.GetDouble("modified", modified, false);
			reader.ReadFileRef("path", path);
			reader.GetString("layerID", layerID, false);
			if (fRoot->FindLayerByUUID(layerID.Buffer(), true) != nullptr)
				AddActionRef(path.Buffer(), name.Buffer(), layerID.Buffer(), modified);
		});
	});
	UpdateActionRefs();
}
