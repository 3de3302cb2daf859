#include "lib_kovo/layers/medialoadfailure.h"

#include "lib_kovo/layers/tellonce.h"
#include "vd_base/foundation/vd_path.h"

namespace {

std::string KeyOf(const VD_Path& file)
{
	return std::string("media:") + file.Buffer();
}

} // namespace

void ReportMediaLoadFailure(const VD_Path& file, const std::string& reason)
{
	std::string text = "Could not read the media file ";
	text.append(file.Buffer()).append(": ").append(reason);
	TellOnce(KeyOf(file), text);
}

void NoteMediaLoaded(const VD_Path& file)
{
	ForgetTold(KeyOf(file));
}
