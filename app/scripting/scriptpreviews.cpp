#include "scripting/scriptpreviews.h"

#include <algorithm>
#include <vector>

#include "vd_guibase/views/vd_view.h"

namespace {

// Interface thread only, as the previews.
std::vector<VD_View*>& Previews()
{
	static std::vector<VD_View*> sPreviews;
	return sPreviews;
}

} // namespace

void TrackScriptPreview(VD_View* preview)
{
	Previews().push_back(preview);
}

void ForgetScriptPreview(VD_View* preview)
{
	std::vector<VD_View*>& previews = Previews();
	previews.erase(std::remove(previews.begin(), previews.end(), preview), previews.end());
}

void FreeUnplacedScriptPreviews()
{
	std::vector<VD_View*> unplaced;
	for (VD_View* preview : Previews()) {
		if (preview->Parent() == nullptr && preview->FindLayer() == nullptr)
			unplaced.push_back(preview);
	}
	// Each forgets itself as it goes.
	for (VD_View* preview : unplaced)
		delete preview;
}
